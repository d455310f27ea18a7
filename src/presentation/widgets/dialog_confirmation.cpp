/*
 * Builds a yes/no dialog from the request, opens it without blocking and suspends the coroutine
 * until it closes. The answer travels through a local flag that only the confirming button sets,
 * so every other way out leaves it at no.
 */
#include "presentation/widgets/dialog_confirmation.h"
#include "plateforme/attente_fermeture.h"
#include "presentation/widgets/helper_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The request is taken by value so that the coroutine owns its texts while suspended, even if the
// caller's object is gone by then.
QCoro::Task<bool> DialogConfirmation::demander(QWidget* parent, DemandeConfirmation demande)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setWindowTitle(demande.titre);
    HelperDialog::elargirPourTitre(dialogue);
    dialogue->setModal(true);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* ligneTitre = new QHBoxLayout;
    if (demande.pictogrammeTitre) {
        auto* pictogramme = new QLabel;
        pictogramme->setObjectName(QStringLiteral("pictogrammeTitre"));
        // Without a title colour the pictogram takes the dialog's ordinary text colour, and the
        // title keeps its own palette.
        pictogramme->setPixmap(
            Pictogrammes::icone(*demande.pictogrammeTitre, demande.couleurTitre.value_or(dialogue->palette().windowText().color()))
                .pixmap(24, 24));
        ligneTitre->addWidget(pictogramme);
    }
    auto* titre = new QLabel(demande.titre);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setTextFormat(Qt::PlainText);
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.2);
    titre->setFont(police);
    if (demande.couleurTitre) {
        QPalette palette = titre->palette();
        palette.setColor(QPalette::WindowText, *demande.couleurTitre);
        titre->setPalette(palette);
    }
    ligneTitre->addWidget(titre, 1);
    colonne->addLayout(ligneTitre);
    // Names in the texts come from files and shops: never read as markup.
    if (demande.texte) {
        auto* texte = new QLabel(*demande.texte);
        texte->setObjectName(QStringLiteral("texte"));
        texte->setTextFormat(Qt::PlainText);
        texte->setWordWrap(true);
        colonne->addWidget(texte);
    }
    if (demande.ligneGras) {
        auto* ligne = new QLabel(*demande.ligneGras);
        ligne->setObjectName(QStringLiteral("ligneGras"));
        ligne->setTextFormat(Qt::PlainText);
        ligne->setWordWrap(true);
        QFont gras = ligne->font();
        gras.setBold(true);
        ligne->setFont(gras);
        colonne->addWidget(ligne);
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
    // The flag is captured by reference: it lives in the coroutine's frame, which outlasts the
    // wait. It must be set before accept(), which ends the dialog and may resume the code below.
    QObject::connect(confirmer, &QPushButton::clicked, dialogue, [dialogue, &confirme] {
        confirme = true;
        dialogue->accept();
    });
    QObject::connect(refuser, &QPushButton::clicked, dialogue, &QDialog::reject);

    dialogue->open();
    // Puts the focus on refusal, so that pressing Enter straight away answers no.
    refuser->setFocus();
    // Destroyed before it answers (its window goes first): no.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // No result means the dialog no longer exists, so this path must leave before the pointer is
    // used again.
    if (!resultat)
        co_return false;
    // The dialog is only hidden at this point and would otherwise stay until its parent dies.
    // Deletion is deferred because the coroutine may be resuming from within one of the dialog's
    // own signals.
    dialogue->deleteLater();
    co_return confirme;
}
