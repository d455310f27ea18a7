#pragma once
// Turns one mapped row of an import file into changes in the shop, through the entity
// services: a product, a combination, a category, a brand or a supplier created or updated.
// The screen that opens an import builds one with the debug log and hands the matching
// importer to the import dialog as its row callback. No importer lets a failure escape: each
// answers a success, a success with warnings, or a failure with the shop's own message.
//
//     HelperImportEntites importeur(obtenirInstance<ServiceDebug>());
//     const ResultatImportLigne r = co_await importeur.importerMarque(ligne, false);
#include "plateforme/date_heure.h"
#include "services/utils/colonne_caracteristiques.h"
#include "services/utils/helper_import_mapping.h"
#include "services/utils/resultat_import_ligne.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

class ServiceDebug;
class ServiceProduits;
class TelechargementImageImport;
struct AttributProduit;
struct ProduitLangue;

// The entity whose image an import row names.
enum class TypeEntiteImage { marque, categorie };

// Codes that may hold digits only (EAN13, UPC).
class ChampsNumeriques {
public:
    ChampsNumeriques() = delete;
    // The trimmed text when it is ASCII digits only; an absent or empty text unchanged; else none.
    static std::optional<QString> validerChiffresUniquement(const std::optional<QString>& texte);
};

// A supplier's phone number as the shop keeps it.
class ChampsTelephone {
public:
    ChampsTelephone() = delete;
    // Digits only, a leading "+" written "00"; none when no digit is left (an absent or empty
    // text is returned unchanged). `second`: the result differs from the trimmed text.
    static std::pair<std::optional<QString>, bool> nettoyerTelephone(const std::optional<QString>& texte);
};

// The text a failed row shows: the message the shop wrote in its XML answer when the failure
// carries one, else the failure's own text.
class HelperErreurApi {
public:
    HelperErreurApi() = delete;
    static QString extraireMessageErreur(const QString& texte);
    static QString extraireMessageErreur(std::exception_ptr erreur);
};

class HelperImportEntites {
public:
    static inline const QString source = QStringLiteral("HelperImportEntites");

    explicit HelperImportEntites(std::shared_ptr<ServiceDebug> debug);
    ~HelperImportEntites();
    HelperImportEntites(const HelperImportEntites&) = delete;
    HelperImportEntites& operator=(const HelperImportEntites&) = delete;

    // `idCategorieDefaut`: the category the product page shows, or none.
    QCoro::Task<ResultatImportLigne> importerProduit(DonneesImportLigne ligne, bool estMiseAJour,
                                                     std::optional<qint64> idCategorieDefaut);
    // A combination is always matched or created: the update flag is accepted and ignored.
    QCoro::Task<ResultatImportLigne> importerDeclinaison(DonneesImportLigne ligne, bool estMiseAJour = false);
    QCoro::Task<ResultatImportLigne> importerCategorie(DonneesImportLigne ligne, bool estMiseAJour);
    QCoro::Task<ResultatImportLigne> importerMarque(DonneesImportLigne ligne, bool estMiseAJour);
    QCoro::Task<ResultatImportLigne> importerFournisseur(DonneesImportLigne ligne, bool estMiseAJour);

    // --- Lenient readers of a row's values, whatever type their column converted them to ---
    static std::optional<qint64> _parseInt(const std::optional<QVariant>& valeur);
    static std::optional<double> _parseDouble(const std::optional<QVariant>& valeur);
    static std::optional<bool> _parseBool(const std::optional<QVariant>& valeur);
    static std::optional<DateHeure> _parseDate(const std::optional<QVariant>& valeur);
    // The plain text form; none for an absent value.
    static std::optional<QString> _texte(const std::optional<QVariant>& valeur);

    // Same length and same set of attribute value ids, in any order.
    static bool _memeCombinaison(const QList<AttributProduit>& a, const QList<AttributProduit>& b);

    // The downloaded file of an image address (the caller deletes it); fails on any error.
    QCoro::Task<QString> _telechargerImageTemp(QString url);
    // The "imageUrl" of a brand or category row sent as the entity's image: a warning text,
    // or none when there is nothing to send or it was sent.
    QCoro::Task<std::optional<QString>> _gererImageEntiteImport(qint64 id, DonneesImportLigne ligne, TypeEntiteImage type);

private:
    // --- Products ---
    // The product updated with the row's non-empty values; "erreurs.produit_introuvable" when
    // it is not known. The warnings of its quantity: not written (a product with combinations),
    // or refused by the shop after the product was written.
    QCoro::Task<QStringList> _modifierChampsProduit(std::shared_ptr<ServiceProduits> service, qint64 id,
                                                    DonneesImportLigne ligne, QList<ProduitLangue> traductions,
                                                    std::optional<qint64> idFournisseur, std::optional<qint64> idMarque);
    // Each: the warning naming what the shop refused, or none.
    QCoro::Task<std::optional<QString>> _gererDiscountsProduit(qint64 id, DonneesImportLigne ligne);
    QCoro::Task<std::optional<QString>> _gererImagesImport(qint64 id, DonneesImportLigne ligne,
                                                           std::shared_ptr<ServiceProduits> service);
    QCoro::Task<std::optional<QString>> _gererCaracteristiquesImport(qint64 id,
                                                                     QList<ColonneCaracteristiques::Element> elements);
    // The brand or supplier a product row names (an id, or a name found or created), and the
    // warning it gives.
    struct LienImport {
        std::optional<qint64> id;
        std::optional<QString> avertissement;
    };
    QCoro::Task<LienImport> _resoudreMarque(QString texte);
    QCoro::Task<LienImport> _resoudreFournisseur(QString texte);

    // --- Combinations ---
    QCoro::Task<QList<AttributProduit>> _parserAttributsDeclinaison(DonneesImportLigne ligne);

    // --- Images ---
    // The checked local file an entry names, or the downloaded file of an http(s) address.
    struct ImageResolue {
        QString chemin;
        bool telechargee = false;
    };
    QCoro::Task<ImageResolue> _resoudreImage(QString entree, std::optional<QString> dossier);

    std::shared_ptr<ServiceDebug> _debug;
    std::unique_ptr<TelechargementImageImport> _telechargement;
};
