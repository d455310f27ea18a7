// Category rows of HelperImportEntites: an update of the category the row names, or its
// creation under the parent the row gives by id (the home category otherwise).
#include "services/utils/helper_import_entites.h"

#include "entites/categorie.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_categories.h"
#include "services/utils/helper_texte.h"
#include "services/utils/outils_import_lignes.h"
#include "services/utils/service_debug.h"

using namespace OutilsImportLignes;

namespace {

// One record per language whose name is given, keyed by language id.
TraductionsCategorie construireTraductionsCategorie(const DonneesImportLigne& ligne)
{
    // Languages without a name are skipped whole, even when they carry other texts, so the result
    // may be empty; callers pass an empty result on as "no translations".
    TraductionsCategorie traductions;
    for (auto it = ligne.traductions.cbegin(); it != ligne.traductions.cend(); ++it) {
        const Ligne& textes = it.value();
        const QString nom = texteLangue(textes, QStringLiteral("nom")).value_or(QString());
        if (nom.isEmpty())
            continue;
        CategorieLang langue;
        // The category may not exist yet. On an update, mettreAJourCategorie replaces this 0 by
        // the real id.
        langue.idCategorie = 0;
        langue.idShop = 1;
        langue.idLangue = it.key();
        langue.nom = nom;
        langue.description = texteLangue(textes, QStringLiteral("description")).value_or(QString());
        // The slug made from the name serves only when the row gives no link rewrite of its own
        // for the language.
        langue.urlReecrite =
            texteLangue(textes, QStringLiteral("urlReecrite")).value_or(HelperTexte::genererSlug(nom));
        langue.metaTitre = couper(texteLangue(textes, QStringLiteral("metaTitre")).value_or(QString()), 128);
        langue.metaDescription = couper(texteLangue(textes, QStringLiteral("metaDescription")).value_or(QString()), 255);
        langue.metaMotsCles = couper(texteLangue(textes, QStringLiteral("metaMotsCles")).value_or(QString()), 255);
        traductions.inserer(it.key(), langue);
    }
    return traductions;
}

// An empty import means "keep", so a blank cell cannot erase a stored text.
QString texteRemplace(const QString& importe, const QString& existant)
{
    return importe.isEmpty() ? existant : importe;
}

// The link rewrite of a language the category already has stays: its address is known.
QCoro::Task<> mettreAJourCategorie(std::shared_ptr<ServiceCategories> service, Categorie categorie,
                                   DonneesImportLigne ligne, TraductionsCategorie traductions)
{
    // Kept only when it differs from the stored state: "oui" on an active category gives nullopt
    // and does not count as a change.
    const std::optional<bool> active = HelperImportEntites::_parseBool(ligne[QStringLiteral("active")]);
    const std::optional<bool> nouvelActive = active && *active != categorie.active ? active : std::nullopt;
    bool change = nouvelActive.has_value();

    TraductionsCategorie langues;
    for (const auto& [idLangue, existante] : categorie.traductions) {
        // Starts from the stored record rather than the imported one, so whatever is not replaced
        // below, the link rewrite included, keeps its stored value.
        CategorieLang fusion = existante;
        fusion.idCategorie = categorie.idCategorie;
        fusion.idShop = 1;
        if (const std::optional<CategorieLang> importee = traductions.chercher(idLangue)) {
            fusion.nom = texteRemplace(importee->nom, existante.nom);
            fusion.description = texteRemplace(importee->description, existante.description);
            fusion.metaTitre = texteRemplace(importee->metaTitre, existante.metaTitre);
            fusion.metaMotsCles = texteRemplace(importee->metaMotsCles, existante.metaMotsCles);
            fusion.metaDescription = texteRemplace(importee->metaDescription, existante.metaDescription);
        }
        if (fusion != existante)
            change = true;
        // Added whether or not it changed: once anything differs, the service receives the full
        // set of languages, not just the modified ones.
        langues.inserer(idLangue, fusion);
    }
    // Languages the category lacks. They come from the row as built, with their own link rewrite,
    // and their mere presence counts as a change.
    for (const auto& [idLangue, importee] : traductions) {
        if (categorie.traductions.contient(idLangue))
            continue;
        CategorieLang ajoutee = importee;
        ajoutee.idCategorie = categorie.idCategorie;
        langues.inserer(idLangue, ajoutee);
        change = true;
    }
    // A row identical to the stored category ends here without a write.
    if (!change)
        co_return;
    const std::optional<TraductionsCategorie> nouvelles =
        langues.estVide() ? std::nullopt : std::optional<TraductionsCategorie>(langues);
    co_await service->modifierCategorieImport(categorie, nouvelActive, nouvelles);
}

} // namespace

// Tries the update first when the row asks for one and its id exists; in the other cases it
// creates. The image comes last because it needs the id of the written category. Exceptions are
// turned into a failed result, so one row does not stop its caller.
QCoro::Task<ResultatImportLigne> HelperImportEntites::importerCategorie(DonneesImportLigne ligne, bool estMiseAJour)
{
    // Read before the try block so that the handler can still name the row.
    const std::optional<QString> nomValeur = _texte(ligne[QStringLiteral("nom")]);
    try {
        QString nom;
        // The first language with a name wins, in the order of the map; the plain "nom" column is
        // the fallback.
        for (const Ligne& textes : ligne.traductions) {
            nom = texteLangue(textes, QStringLiteral("nom")).value_or(QString());
            if (!nom.isEmpty())
                break;
        }
        if (nom.isEmpty())
            nom = nomValeur.value_or(QString());
        // The default of true matters for a creation only. An update reads the column again, so
        // that a missing cell leaves the stored state alone.
        const bool active = _parseBool(ligne[QStringLiteral("active")]).value_or(true);

        const std::shared_ptr<ServiceCategories> service = obtenirInstance<ServiceCategories>();
        // The list is needed to find the home category, the parent used when the row's parent cell
        // is no whole number.
        const QList<Categorie> categories = co_await service->obtenirCategories(false);
        // A parent given by name is not looked up: the home category takes the row.
        const qint64 idParent = _parseInt(ligne[QStringLiteral("categorieParente")])
                                    .value_or(Categorie::lireIdCategorieAccueil(categories));

        if (nom.isEmpty()) {
            const QString message = traduire(QStringLiteral("import.categorie_nom_vide"));
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }
        const TraductionsCategorie traductions = construireTraductionsCategorie(ligne);
        std::optional<qint64> idGarde;
        // An id on a row that is not an update is ignored, and the row creates a category.
        const std::optional<qint64> id = estMiseAJour ? _parseInt(ligne[QStringLiteral("idCategorie")]) : std::nullopt;
        if (id) {
            const std::optional<Categorie> existante = co_await service->lireCategorieParId(*id);
            const ParametresTraduction parametres{{QStringLiteral("id"), *id}, {QStringLiteral("nom"), nom}};
            if (existante) {
                co_await mettreAJourCategorie(service, *existante, ligne, traductions);
                _debug->succes(traduire(QStringLiteral("import.categorie_modifiee"), parametres), source);
                idGarde = id;
            } else {
                // The unknown id is only reported. idGarde stays empty, so the creation below
                // runs, and the id used from then on is the one the service returns.
                _debug->info(traduire(QStringLiteral("import.categorie_id_inexistant_creation"), parametres), source);
            }
        }
        if (!idGarde) {
            const std::optional<TraductionsCategorie> langues =
                traductions.estVide() ? std::nullopt : std::optional<TraductionsCategorie>(traductions);
            const Categorie creee = co_await service->ajouterCategorie(active, idsBoutiques(ligne), idParent, nom, langues);
            _debug->succes(traduire(QStringLiteral("import.categorie_creee"), {{QStringLiteral("nom"), nom}}), source);
            idGarde = creee.idCategorie;
        }
        std::optional<QString> avertissement;
        // Without a usable id there is nothing to attach an image to. An image problem comes back
        // as a warning, because the category itself is already written.
        if (*idGarde >= 1)
            avertissement = co_await _gererImageEntiteImport(*idGarde, ligne, TypeEntiteImage::categorie);
        co_return avertissement ? ResultatImportLigne::succesAvecAvertissement(*avertissement)
                                : ResultatImportLigne::reussi();
    } catch (...) {
        const QString texte = HelperErreurApi::extraireMessageErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.categorie_echec_details"),
                                {{QStringLiteral("nom"), nomValeur.value_or(QStringLiteral("?"))},
                                 {QStringLiteral("erreur"), texte}}),
                       source, std::nullopt, texte);
        co_return ResultatImportLigne::echec(texte);
    }
}
