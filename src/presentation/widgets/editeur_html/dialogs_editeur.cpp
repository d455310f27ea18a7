/*
 * Builds modal dialogs from shared helpers and awaits their closing in coroutines. nouveauDialogue
 * comes first, because it installs the layout to which ajouterChamp and ajouterActions append,
 * from top to bottom in call order. Each coroutine then opens its dialog, suspends until it
 * closes, reads the fields on acceptance and schedules the dialog's deletion. A cancel and a wait
 * that ends without a result code both give an empty optional.
 */
#include "presentation/widgets/editeur_html/dialogs_editeur.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/editeur_html/adresses_liens.h"
#include "presentation/widgets/helper_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace DialogsEditeur {

namespace {

QDialog* nouveauDialogue(QWidget* parent, const QString& titre)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setWindowTitle(titre);
    HelperDialog::elargirPourTitre(dialogue);
    dialogue->setModal(true);
    dialogue->setMinimumWidth(420);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* enTete = new QLabel(titre);
    // Plain text, so that a title containing markup is shown as written.
    enTete->setTextFormat(Qt::PlainText);
    QFont police = enTete->font();
    police.setBold(true);
    police.setPointSizeF(police.pointSizeF() * 1.2);
    enTete->setFont(police);
    colonne->addWidget(enTete);
    return dialogue;
}

// The label is made the field's buddy, which ties the two for keyboard mnemonics and
// accessibility. `nom` becomes the object name by which the field can be found.
QLineEdit* ajouterChamp(QDialog* dialogue, const QString& libelle, const QString& valeur, const char* nom)
{
    auto* etiquette = new QLabel(libelle);
    etiquette->setTextFormat(Qt::PlainText);
    auto* champ = new QLineEdit(valeur);
    champ->setObjectName(QLatin1String(nom));
    etiquette->setBuddy(champ);
    dialogue->layout()->addWidget(etiquette);
    dialogue->layout()->addWidget(champ);
    return champ;
}

// `valider` closes the dialog with its result when it accepts it; by default, always.
void ajouterActions(QDialog* dialogue, std::function<void()> valider = {})
{
    if (!valider)
        valider = [dialogue] { dialogue->accept(); };
    auto* actions = HelperDialog::construireActionsDialog(false, dialogue, std::move(valider),
                                                          traduire(QStringLiteral("commun.enregistrer")));
    // As the default button it is triggered by Enter in a field, so the keyboard goes through
    // `valider` just as a click does.
    actions->boutonValider()->setDefault(true);
    actions->boutonValider()->setAutoDefault(true);
    dialogue->layout()->addWidget(actions);
}

} // namespace

QCoro::Task<std::optional<ResultatLien>> demanderLien(QWidget* parent, QString texte, QString adresse)
{
    QDialog* dialogue = nouveauDialogue(parent, traduire(QStringLiteral("editeur.dialog_lien_titre")));
    QLineEdit* champTexte = ajouterChamp(dialogue, traduire(QStringLiteral("editeur.label_texte")), texte, nomChampTexte);
    QLineEdit* champAdresse = ajouterChamp(dialogue, traduire(QStringLiteral("commun.url")), adresse, nomChampAdresse);
    // A refused address keeps the dialog open, says why, and keeps what was typed.
    auto* refus = new QLabel;
    refus->setObjectName(QLatin1String(nomRaisonRefus));
    refus->setTextFormat(Qt::PlainText);
    refus->setWordWrap(true);
    refus->setStyleSheet(QStringLiteral("color: #C62828;"));
    refus->hide();
    dialogue->layout()->addWidget(refus);
    // Runs at each attempt to confirm. The text is tested as typed; nettoyer is applied later,
    // once the dialog has been accepted.
    ajouterActions(dialogue, [dialogue, champAdresse, refus] {
        if (const std::optional<QString> raison = AdressesLiens::raisonRefus(champAdresse->text())) {
            refus->setText(*raison);
            refus->show();
            champAdresse->setFocus();
            return;
        }
        dialogue->accept();
    });
    // open() returns at once, and the caller gets control back at co_await. With no text given the
    // focus goes to the text field; otherwise the address is what remains to fill in.
    dialogue->open();
    (texte.isEmpty() ? champTexte : champAdresse)->setFocus();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // Without a result code the function leaves here, touching neither the dialog nor its fields.
    if (!resultat)
        co_return std::nullopt;
    std::optional<ResultatLien> lien;
    // The fields belong to the dialog, so they are read before its deletion is scheduled. The text
    // is returned as typed, even when empty.
    if (*resultat == QDialog::Accepted)
        lien = ResultatLien{champTexte->text(), AdressesLiens::nettoyer(champAdresse->text())};
    dialogue->deleteLater();
    co_return lien;
}

QCoro::Task<std::optional<QString>> demanderAdresse(QWidget* parent, QString titre, QString libelle, QString valeur)
{
    QDialog* dialogue = nouveauDialogue(parent, titre);
    QLineEdit* champ = ajouterChamp(dialogue, libelle, valeur, nomChampAdresse);
    champ->setPlaceholderText(traduire(QStringLiteral("editeur.hint_url")));
    ajouterActions(dialogue);
    dialogue->open();
    champ->setFocus();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return std::nullopt;
    // An empty field that is confirmed gives an empty string, while a cancel gives nullopt;
    // callers can tell the two apart.
    std::optional<QString> adresse;
    if (*resultat == QDialog::Accepted)
        adresse = champ->text();
    dialogue->deleteLater();
    co_return adresse;
}

} // namespace DialogsEditeur
