/*
 * Builds a modal question with three option rows and a cancel button, then suspends a coroutine
 * until the dialog closes and returns the option picked, or nothing. The lambda `option` makes
 * each row through construireOptionDeplacement(), adds it to the column and connects its click,
 * which stores the value in the local `choix` and accepts the dialog. Cancelling rejects without
 * touching `choix`, so the empty optional is the answer. `choix` lives in the coroutine frame, and
 * the clicks reach it by reference while the coroutine waits.
 */
#include "presentation/screens/categories/dialog_deplacement_categorie.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/pictogrammes.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor bleuOptionDeplacement(0x32, 0x82, 0xDC);
const QColor grisChevronDeplacement(0x9E, 0x9E, 0x9E);

// One option row: a blue pictogram, its text, a grey chevron; a flat button the keyboard reaches.
QPushButton* construireOptionDeplacement(Pictogramme icone, const QString& texte, const char* nom, QWidget* parent)
{
    auto* bouton = new QPushButton(parent);
    bouton->setObjectName(QLatin1String(nom));
    bouton->setFlat(true);
    // The button has no text of its own, as the words sit in a child label, so assistive tools get
    // them from here.
    bouton->setAccessibleName(texte);
    bouton->setMinimumHeight(40);
    auto* rangee = new QHBoxLayout(bouton);
    rangee->setContentsMargins(10, 4, 10, 4);
    rangee->setSpacing(8);
    auto* pictogramme = new QLabel(bouton);
    pictogramme->setPixmap(Pictogrammes::icone(icone, bleuOptionDeplacement).pixmap(20, 20));
    rangee->addWidget(pictogramme);
    auto* libelle = new QLabel(texte, bouton);
    libelle->setTextFormat(Qt::PlainText);
    rangee->addWidget(libelle, 1);
    auto* chevron = new QLabel(bouton);
    chevron->setPixmap(Pictogrammes::icone(Pictogramme::chevronDroite, grisChevronDeplacement).pixmap(20, 20));
    rangee->addWidget(chevron);
    // QPushButton computes its size hint from its own text and icon, not from a layout put inside
    // it; without this minimum the column could squeeze the row and cut the words.
    bouton->setMinimumWidth(rangee->sizeHint().width());
    return bouton;
}

} // namespace

QCoro::Task<std::optional<OptionDeplacement>> DialogDeplacementCategorie::demander(QWidget* parent, QString nomCategorie,
                                                                                 QString nomCible)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogDeplacementCategorie"));
    dialogue->setWindowTitle(traduire(QStringLiteral("categories.confirmer_deplacement")));
    HelperDialog::elargirPourTitre(dialogue);
    dialogue->setModal(true);
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->setSpacing(8);
    // Names come from the shop: never read as markup.
    auto* question = new QLabel(traduire(QStringLiteral("categories.deplacer_categorie"),
                                         {{QStringLiteral("categorie"), nomCategorie}}),
                                dialogue);
    question->setObjectName(QStringLiteral("questionDeplacement"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    QFont gras = question->font();
    gras.setBold(true);
    question->setFont(gras);
    colonne->addWidget(question);

    const ParametresTraduction cible{{QStringLiteral("cible"), nomCible}};
    std::optional<OptionDeplacement> choix;
    const auto option = [&](Pictogramme icone, const char* cle, const char* nom, OptionDeplacement valeur) {
        QPushButton* bouton = construireOptionDeplacement(icone, traduire(QString::fromLatin1(cle), cible), nom, dialogue);
        // `valeur` is copied because it is gone once `option` returns; `choix` is stored before
        // accept(), which ends the wait.
        QObject::connect(bouton, &QPushButton::clicked, dialogue, [dialogue, &choix, valeur] {
            choix = valeur;
            dialogue->accept();
        });
        colonne->addWidget(bouton);
        return bouton;
    };
    QPushButton* dans = option(Pictogramme::flecheSousDossier, "categories.option_deplacer_dans", nomOptionDans,
                               OptionDeplacement::dans);
    option(Pictogramme::flecheTriHaut, "categories.option_placer_avant", nomOptionAvant, OptionDeplacement::avant);
    option(Pictogramme::flecheTriBas, "categories.option_placer_apres", nomOptionApres, OptionDeplacement::apres);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")), dialogue);
    annuler->setObjectName(QLatin1String(nomBoutonAnnuler));
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    boutons->addWidget(annuler);
    colonne->addLayout(boutons);

    dialogue->open();
    // Set once the dialog is shown, so the keyboard starts on the first option.
    dans->setFocus();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // An empty result ends here without using `dialogue` again; on the other path the dialog still
    // has to be freed, since closing it does not delete it.
    if (!resultat)
        co_return std::nullopt;
    dialogue->deleteLater();
    co_return choix;
}
