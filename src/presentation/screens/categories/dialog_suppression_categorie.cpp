/*
 * Asks for confirmation before a category is deleted and returns the answer from a coroutine. The
 * dialog shows the category's name and, when `descendants` is not empty, adds a warning icon, a
 * panel that names some or all of them and a different label on the delete button. The delete
 * click sets the local `confirme` and accepts; closing in another way leaves it false.
 * texteSuppression() makes the text labels, so names are shown as plain text.
 */
#include "presentation/screens/categories/dialog_suppression_categorie.h"

#include "config/constantes_interface.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/pictogrammes.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor orangeSuppressionCategorie(0xEF, 0x6C, 0x00);

QLabel* texteSuppression(const QString& texte, QWidget* parent)
{
    // Names come from the shop: never read as markup.
    auto* libelle = new QLabel(texte, parent);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    return libelle;
}

} // namespace

QCoro::Task<bool> DialogSuppressionCategorie::demander(QWidget* parent, QString nom, QList<QPair<QString, qint64>> descendants)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogSuppressionCategorie"));
    dialogue->setWindowTitle(traduire(QStringLiteral("commun.confirmer_suppression")));
    HelperDialog::elargirPourTitre(dialogue);
    dialogue->setModal(true);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* ligneTitre = new QHBoxLayout;
    if (!descendants.isEmpty()) {
        auto* avertissement = new QLabel(dialogue);
        avertissement->setObjectName(QStringLiteral("iconeAvertissementSuppression"));
        avertissement->setPixmap(Pictogrammes::icone(Pictogramme::avertissement, orangeSuppressionCategorie).pixmap(24, 24));
        ligneTitre->addWidget(avertissement);
    }
    auto* titre = texteSuppression(dialogue->windowTitle(), dialogue);
    // Copied because font() gives a read-only reference; the same bold font serves the name line
    // below.
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    ligneTitre->addWidget(titre, 1);
    colonne->addLayout(ligneTitre);
    // The count stays at 1 whatever the number of descendants, since these are counted in the
    // panel.
    colonne->addWidget(texteSuppression(
        traduire(QStringLiteral("commun.confirmer_suppression_elements"),
                 {{QStringLiteral("count"), QStringLiteral("1")},
                  {QStringLiteral("entite"), traduire(QStringLiteral("commun.entites.categorie_singulier"))}}),
        dialogue));
    auto* ligneNom = texteSuppression(QStringLiteral("Nom : ") + nom, dialogue);
    ligneNom->setObjectName(QStringLiteral("nomCategorieSupprimee"));
    ligneNom->setFont(gras);
    colonne->addWidget(ligneNom);

    if (!descendants.isEmpty()) {
        auto* panneau = new QFrame(dialogue);
        panneau->setObjectName(QLatin1String(nomPanneauDescendants));
        // The selector carries the object name because QLabel derives from QFrame: a bare QFrame
        // rule would also draw the border round each label in the panel.
        panneau->setStyleSheet(QStringLiteral("QFrame#%1 { background: #FFF3E0; border: 1px solid #FFB74D; border-radius: 6px; }")
                                   .arg(QLatin1String(nomPanneauDescendants)));
        auto* lignes = new QVBoxLayout(panneau);
        // Narrowed to int so that std::min gets two arguments of one type.
        const int nombre = static_cast<int>(descendants.size());
        lignes->addWidget(texteSuppression(
            traduire(QStringLiteral("categories.messages.attention_suppression_enfants"), {{QStringLiteral("count"), nombre}}),
            panneau));
        // With 8 descendants, five lines are written and the line after them says 3; with 5 or
        // fewer, that line is left out.
        for (int i = 0; i < std::min(nombre, nombreDescendantsNommes); ++i)
            lignes->addWidget(texteSuppression(QStringLiteral("• %1 (ID: %2)").arg(descendants.at(i).first).arg(descendants.at(i).second),
                                               panneau));
        if (nombre > nombreDescendantsNommes)
            lignes->addWidget(texteSuppression(traduire(QStringLiteral("categories.messages.et_autres_categories"),
                                                        {{QStringLiteral("count"), nombre - nombreDescendantsNommes}}),
                                               panneau));
        colonne->addWidget(panneau);
    }

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")), dialogue);
    annuler->setObjectName(QLatin1String(nomBoutonAnnuler));
    auto* supprimer = new QPushButton(traduire(descendants.isEmpty() ? QStringLiteral("categories.supprimer_categorie")
                                                                     : QStringLiteral("categories.supprimer_avec_enfants")),
                                      dialogue);
    supprimer->setObjectName(QLatin1String(nomBoutonSupprimer));
    supprimer->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; padding: 6px 14px; }")
                                 .arg(ConstantesInterface::couleurRougeClair().name()));
    boutons->addWidget(annuler);
    boutons->addWidget(supprimer);
    colonne->addLayout(boutons);
    // Lives in the coroutine frame, which lasts while the dialog is awaited, so the click can set
    // it by reference.
    bool confirme = false;
    QObject::connect(supprimer, &QPushButton::clicked, dialogue, [dialogue, &confirme] {
        confirme = true;
        dialogue->accept();
    });
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);

    dialogue->open();
    // The focus starts on cancel, so an Enter or Space pressed by reflex deletes nothing.
    annuler->setFocus();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // An empty result counts as no, and `dialogue` is not used again; on the other path it still
    // has to be freed here, as closing does not delete it.
    if (!resultat)
        co_return false;
    dialogue->deleteLater();
    co_return confirme;
}
