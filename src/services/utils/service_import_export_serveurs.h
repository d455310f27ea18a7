#pragma once
// Server profile files (".ostrel", or ".json" of the same form): export of saved profiles
// where the user chooses, import of the profiles of a file the user picks, and the
// demonstration list shipped with the application. It only writes and reads files; the
// callers store the imported profiles.
//
// The file holds the database password and the web-service key in clear, as other
// installations that read it expect: it is written owner-only and its content never logged.
//
//     auto service = obtenirInstance<ServiceImportExportServeurs>();
//     const bool ecrit = co_await service->exporterServeurs(serveurs);   // false: dialog cancelled
//     const QList<Serveur> lus = co_await service->importerServeurs();   // empty: dialog cancelled
#include "entites/serveur.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <memory>

class SelecteurFichiers;
class ServiceDebug;

class ServiceImportExportServeurs {
public:
    // The servers read from a profile file, in file order, and one translated line for each new
    // server imported under another name than its own, for the user to be told.
    struct ServeursLus {
        QList<Serveur> serveurs;
        QStringList renommages;
    };

    ServiceImportExportServeurs(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<SelecteurFichiers> selecteur);
    ~ServiceImportExportServeurs();

    // Every failure, an empty list included, is "erreurs.erreur_export" with the details.
    QCoro::Task<bool> exporterServeurs(QList<Serveur> serveurs);
    // The servers of the chosen file in file order, entries that cannot be read left out
    // silently. A new server (its identifier not among `serveursEnregistres`) whose name a
    // saved server or an earlier one of the file holds takes the first free "Nom (2)", and the
    // renamings say so (the log too): changes are sent by server name. A bad file is
    // "erreurs.erreur_import" with the details.
    QCoro::Task<ServeursLus> importerServeurs(QList<Serveur> serveursEnregistres);
    // The servers of the shipped demonstration file, renamed as an import's; failures passed
    // on as they are.
    QCoro::Task<ServeursLus> chargerServeursDemoDepuisAssets(QList<Serveur> serveursEnregistres);

    // Fails on a file without a "serveurs" list or of a version other than 1.x.
    static void _validerStructureFichier(const Ligne& fichier);

    // The file's text for these servers, exported now.
    static QByteArray contenuFichier(const QList<Serveur>& serveurs);

private:
    // Decodes, validates and reads the servers of a file's text, renames the new ones whose
    // name is taken; logs how many were read and each renaming.
    ServeursLus _lireServeurs(const QByteArray& texte, const QList<Serveur>& serveursEnregistres);

    std::shared_ptr<ServiceDebug> _debug;
    std::shared_ptr<SelecteurFichiers> _selecteur;
};
