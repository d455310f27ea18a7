#pragma once
// The shop's own import column layout per kind of entity, and what relates a file's columns to
// it: the proposed mapping, the labels offered, a row's field values and per-language texts,
// its validation and whether it updates an existing entity. Static and pure.
//
//     const ConfigMappingEntite config = HelperImportMapping::obtenirConfig(TypeEntiteImport::marques);
//     const MappingColonnes mapping = HelperImportMapping::autoDetecterMapping(fichier.colonnes, config, langues, false);
//     const DonneesImportLigne donnees = HelperImportMapping::extraireValeursMappees(
//         ligne, mapping, config, fichier.dossier, std::nullopt, langues, ModeImportLangue::toutesLangues);
#include "config/enumerations.h"
#include "plateforme/map_ordonnee.h"
#include "services/utils/resultat_parsing_import.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <optional>

struct Langue;

struct ConfigMappingEntite {
    MapOrdonnee<QString, QString> champs;   // label → field key, in the order offered
    QStringList obligatoires;
    QString colonneIdentifiant;
    QHash<QString, QString> types;          // label → "int", "double", "bool", "date" or "string"
    QString fichierExemple;
    QStringList colonnesMultilingues;
};

// File column → label, or none for an ignored column, in the file's column order.
using MappingColonnes = MapOrdonnee<QString, std::optional<QString>>;

struct DonneesImportLigne {
    Ligne valeurs;                  // field key → value, for the fields that are not per language
    QMap<qint64, Ligne> traductions; // language id → field key → value; every shop language has one
    std::optional<QString> dossier;

    // `valeurs` at the key, or none.
    std::optional<QVariant> operator[](const QString& cle) const { return valeurs.chercher(cle); }
};

struct ResultatValidationLigne {
    bool estValide = true;
    QStringList champsManquants;   // translated messages
    QStringList erreursType;       // translated messages
};

class HelperImportMapping {
public:
    HelperImportMapping() = delete;

    static ConfigMappingEntite obtenirConfig(TypeEntiteImport type);
    // The labels of the drop-downs; with a column per language, each multilingual label is
    // replaced by one label per shop language, after all the others.
    static QStringList obtenirChampsDisponibles(TypeEntiteImport type, const QList<Langue>& langues,
                                                bool modeColonneParLangue);
    static MappingColonnes autoDetecterMapping(const QStringList& colonnes, const ConfigMappingEntite& config,
                                               const QList<Langue>& langues, bool modeColonneParLangue);
    static DonneesImportLigne extraireValeursMappees(const LigneFichierImport& ligne, const MappingColonnes& mapping,
                                                     const ConfigMappingEntite& config,
                                                     const std::optional<QString>& dossier,
                                                     const std::optional<Langue>& langueChoisie,
                                                     const QList<Langue>& langues, ModeImportLangue mode);
    // "fr" for "Name * (FR)" or "Description_fr"; none for a label without a code.
    static std::optional<QString> extraireCodeLangueDeChamp(const QString& label);
    static ResultatValidationLigne validerLigne(const LigneFichierImport& ligne, const MappingColonnes& mapping,
                                                const ConfigMappingEntite& config);
    // The identifier's value as extraireValeursMappees gives it, without reading the rest of the row.
    static std::optional<QVariant> extraireIdentifiant(const LigneFichierImport& ligne, const MappingColonnes& mapping,
                                                       const ConfigMappingEntite& config);
    // True when the first non-empty identifier cell reads as an integer of at least 1.
    static bool estMiseAJour(const LigneFichierImport& ligne, const MappingColonnes& mapping, const ConfigMappingEntite& config);

    static std::optional<QString> _trouverCleInsensible(const QString& colonne, const MapOrdonnee<QString, QString>& champs);
    static std::optional<QString> _resoudreAlias(const QString& colonne, const MapOrdonnee<QString, QString>& champs);
};

// HelperImportMapping::validerLigne for the many rows of one file: which columns give each
// required label and which are typed depends on the mapping alone, and is worked out once.
class ValidationImport {
public:
    ValidationImport(const MappingColonnes& mapping, const ConfigMappingEntite& config);
    ResultatValidationLigne valider(const LigneFichierImport& ligne) const;

private:
    static bool convertible(const QString& texte, const QString& type);

    struct Obligatoire {
        QString label;
        QStringList colonnes;
    };
    struct Typee {
        QString colonne;
        QString label;
        QString type;
    };
    QList<Obligatoire> _obligatoires;
    QList<Typee> _typees;
};
