#include "presentation/widgets/dialog_confirmation.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> DialogConfirmation::demander(QWidget* parent, DemandeConfirmation demande)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setWindowTitle(demande.titre);
    dialogue->setModal(true);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* titre = new QLabel(demande.titre);
    titre->setTextFormat(Qt::PlainText);
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.2);
    titre->setFont(police);
    colonne->addWidget(titre);
    if (demande.texte) {
        // Names in the text come from files and shops: never read as markup.
        auto* texte = new QLabel(*demande.texte);
        texte->setTextFormat(Qt::PlainText);
        texte->setWordWrap(true);
        colonne->addWidget(texte);
    }
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* refuser = new QPushButton(demande.libelleRefus);
    refuser->setObjectName(QLatin1String(nomBoutonRefuser));
    auto* confirmer = new QPushButton(demande.libelleConfirmation);
    confirmer->setObjectName(QLatin1String(nomBoutonConfirmer));
    if (demande.couleurConfirmation)
        confirmer->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; padding: 6px 14px; }")
                                     .arg(demande.couleurConfirmation->name()));
    boutons->addWidget(refuser);
    boutons->addWidget(confirmer);
    colonne->addLayout(boutons);

    // Only this button answers yes; Enter presses the focused button (the refusing one at first).
    bool confirme = false;
    QObject::connect(confirmer, &QPushButton::clicked, dialogue, [dialogue, &confirme] {
        confirme = true;
        dialogue->accept();
    });
    QObject::connect(refuser, &QPushButton::clicked, dialogue, &QDialog::reject);

    QPointer<QDialog> garde(dialogue);
    dialogue->open();
    refuser->setFocus();
    static_cast<void>(co_await qCoro(dialogue, &QDialog::finished));
    const bool reponse = garde && confirme;
    if (garde)
        garde->deleteLater();
    co_return reponse;
}
