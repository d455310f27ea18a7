/*
 * Asks the user for file paths through QFileDialog, in coroutines that suspend until the dialog
 * closes. Each dialog-based chooser sets up a dialog over the active window, opens it and awaits
 * its result; the two single-path choosers share that last part through ouvrirDialogueFichiers. A
 * cancelled dialog and one destroyed while open both give an empty answer.
 */
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/attente_fermeture.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// Extensions come without their dot: "csv" and "txt" give "Quorbelin (*.csv *.txt)", the
// space-separated pattern form QFileDialog reads.
QString filtreSelecteurFichiers(const QStringList& extensions)
{
    QStringList motifs;
    for (const QString& extension : extensions)
        motifs.append(QStringLiteral("*.") + extension);
    return QStringLiteral("Quorbelin (") + motifs.join(u' ') + u')';
}

QCoro::Task<std::optional<QString>> ouvrirDialogueFichiers(QFileDialog* dialogue)
{
    dialogue->open();
    // Destroyed before it answers (its window goes first): no file.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // With no result the dialog is already gone: the pointer must not be used again, not even for
    // deleteLater.
    if (!resultat)
        co_return std::nullopt;
    // The path is copied out before the dialog is released; an accepted dialog without a selected
    // file counts as cancelled.
    std::optional<QString> chemin;
    if (*resultat == QDialog::Accepted && !dialogue->selectedFiles().isEmpty())
        chemin = dialogue->selectedFiles().constFirst();
    dialogue->deleteLater();
    co_return chemin;
}

} // namespace

// Default for choosers that offer one file: the single answer becomes a list of one path or none.
QCoro::Task<QStringList> SelecteurFichiers::choisirFichiersOuverture(QStringList extensions)
{
    const std::optional<QString> chemin = co_await choisirFichierOuverture(extensions, std::nullopt);
    co_return chemin ? QStringList{*chemin} : QStringList{};
}

QCoro::Task<std::optional<QString>> SelecteurFichiersDialogues::choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                                             QStringList extensions)
{
    auto* dialogue = new QFileDialog(QApplication::activeWindow(), titre);
    dialogue->setAcceptMode(QFileDialog::AcceptSave);
    dialogue->setNameFilter(filtreSelecteurFichiers(extensions));
    // A name typed without a suffix gets the first extension: "rapport" becomes "rapport.csv" when
    // the list starts with "csv".
    if (!extensions.isEmpty())
        dialogue->setDefaultSuffix(extensions.constFirst());
    dialogue->selectFile(nomPropose);
    const std::optional<QString> chemin = co_await ouvrirDialogueFichiers(dialogue);
    co_return chemin;
}

QCoro::Task<std::optional<QString>> SelecteurFichiersDialogues::choisirFichierOuverture(QStringList extensions,
                                                                                        std::optional<QString> dossierInitial)
{
    auto* dialogue = new QFileDialog(QApplication::activeWindow());
    if (dossierInitial)
        dialogue->setDirectory(*dossierInitial);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    dialogue->setFileMode(QFileDialog::ExistingFile);
    dialogue->setNameFilter(filtreSelecteurFichiers(extensions));
    const std::optional<QString> chemin = co_await ouvrirDialogueFichiers(dialogue);
    co_return chemin;
}

// Repeats the open-and-wait steps because ouvrirDialogueFichiers keeps only the first path, while
// ExistingFiles lets the user select several.
QCoro::Task<QStringList> SelecteurFichiersDialogues::choisirFichiersOuverture(QStringList extensions)
{
    auto* dialogue = new QFileDialog(QApplication::activeWindow());
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    dialogue->setFileMode(QFileDialog::ExistingFiles);
    dialogue->setNameFilter(filtreSelecteurFichiers(extensions));
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return QStringList{};
    const QStringList chemins = *resultat == QDialog::Accepted ? dialogue->selectedFiles() : QStringList{};
    dialogue->deleteLater();
    co_return chemins;
}
