#pragma once
// What the import and export tests share: a silent log, a file dialog that answers as told,
// workbooks zipped by hand entry by entry, and small file helpers.
#include "plateforme/journal_console.h"
#include "plateforme/selecteur_fichiers.h"
#include "services/utils/service_debug.h"
#include "support/impression_qt.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace tests {

class JournalMuet : public JournalConsole {
public:
    void debug(const QString&) override {}
    void info(const QString&) override {}
    void avertissement(const QString&) override {}
    void erreur(const QString&) override {}
    void fatal(const QString&) override {}
};

inline std::shared_ptr<ServiceDebug> journalMuet()
{
    return std::make_shared<ServiceDebug>(std::make_shared<JournalMuet>());
}

// The messages of a level whose text contains `texte`.
QStringList messagesDe(const ServiceDebug& debug, NiveauDebug niveau, const QString& texte = QString());

// Answers the dialogs with the given paths and remembers what it was asked.
class SelecteurFichiersEssai : public SelecteurFichiers {
public:
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                     QStringList extensions) override;
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList extensions,
                                                                std::optional<QString> dossierInitial) override;

    std::optional<QString> ouverture;
    std::optional<QString> enregistrement;
    QStringList extensionsDemandees;
    QList<std::optional<QString>> dossiersInitiaux;
    QStringList titres;
    QStringList nomsProposes;
    int enregistrementsDemandes = 0;
};

// A zip archive of these entries (name, content), deflated unless `stocker`.
QByteArray zipper(const QList<std::pair<QString, QByteArray>>& entrees, bool stocker = false);

// The smallest XLSX around one sheet's XML (its <sheetData> content), with shared strings,
// styles (cellXfs) and workbook properties given as XML fragments.
QByteArray classeurALaMain(const QByteArray& donneesFeuille, const QByteArray& chainesPartagees = {},
                           const QByteArray& styles = {}, const QByteArray& proprietesClasseur = {});

QByteArray lireFichier(const QString& chemin);
void ecrireFichier(const QString& chemin, const QByteArray& contenu);

} // namespace tests
