/*
 * Helpers that turn the loose values of an import row into what the importers store. A text goes
 * through them in steps: it is read by its language key, cut to a length, then merged over the
 * stored one, with none kept apart from empty until the merge. The rest classify an image entry,
 * ask the configuration which method serves an operation and decode the chosen shops.
 */
#include "services/utils/outils_import_lignes.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/helper_import_entites.h"

namespace OutilsImportLignes {

std::optional<QString> texteLangue(const Ligne& textes, const QString& cle)
{
    return HelperImportEntites::_texte(textes.chercher(cle));
}

std::optional<QString> couper(const std::optional<QString>& texte, qsizetype longueur)
{
    if (!texte)
        return std::nullopt;
    // The dereferenced text picks the QString overload, so both forms cut by the same rule.
    return couper(*texte, longueur);
}

QString couper(const QString& texte, qsizetype longueur)
{
    return texte.size() > longueur ? texte.left(longueur) : texte;
}

QString fusionner(const std::optional<QString>& importe, const std::optional<QString>& existant)
{
    // An empty imported text counts as no text, so an empty cell never wipes the stored one.
    if (importe && !importe->isEmpty())
        return *importe;
    return existant.value_or(QString());
}

bool aDuTexte(std::initializer_list<std::optional<QString>> textes)
{
    for (const std::optional<QString>& texte : textes) {
        if (texte && !texte->isEmpty())
            return true;
    }
    return false;
}

bool estAdresseImage(const QString& entree)
{
    return entree.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || entree.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool methodeParApi(TypeOperation operation)
{
    const MethodeOperation methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(operation);
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

QString echecImage(const QString& url, const QString& erreur)
{
    return traduire(QStringLiteral("import.image_echec"), {{QStringLiteral("url"), url}, {QStringLiteral("erreur"), erreur}});
}

std::optional<QList<qint64>> idsBoutiques(const DonneesImportLigne& ligne)
{
    const std::optional<QVariant> valeur = ligne[QStringLiteral("boutiques_ids")];
    // None means no choice was given; an empty list can still come out below, when a choice held
    // no readable id.
    if (!valeur || !valeur->isValid())
        return std::nullopt;
    if (valeur->metaType() == QMetaType::fromType<QList<qint64>>())
        return valeur->value<QList<qint64>>();
    QVariantList liste;
    // A text is split at the commas, blanks trimmed and empty parts skipped: "3, 5,,8" gives 3, 5
    // and 8.
    if (valeur->typeId() == QMetaType::QString) {
        for (const QString& partie : valeur->toString().split(u',', Qt::SkipEmptyParts))
            liste.append(partie.trimmed());
    } else {
        liste = valeur->toList();
    }
    QList<qint64> ids;
    for (const QVariant& id : liste) {
        // An entry that does not parse as a number is dropped and the others keep their order.
        if (const std::optional<qint64> n = HelperImportEntites::_parseInt(id))
            ids.append(*n);
    }
    return ids;
}

} // namespace OutilsImportLignes
