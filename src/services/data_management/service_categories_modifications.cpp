// The category service's changes: the whole-category change with its shop-list rule and its
// journalled summary, the local and remote application of journalled changes, the shop links
// in the shop database, the two ways of moving a category and the image upload.
#include "services/data_management/service_categories.h"

#include "config/exceptions.h"
#include "donnees/workers/api/worker_categorie_api.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/mysql/worker_categorie_mysql.h"
#include "donnees/workers/sqlite/worker_categorie_sqlite.h"
#include "entites/boutique.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/helper_service.h"
#include "services/data_management/reapplication_modifications.h"
#include "services/utils/service_debug.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <exception>

namespace {

// Applies changes to existing categories, in the local store and in the shop. modifierCategorie
// settles the shop list, compares the edited category with the stored one and passes the
// differences to HelperService with a closure that calls modifierEntiteLocalement.
// modifierEntiteDistante sends a change on, and modifierChampsDistantsSansLigne does so for a
// category without a local row; both choose between the web service and the database. Moves are
// checked against the stored tree first, then either done in the database and read back, or broken
// down into ordinary category changes. Writes that alter the stored tree are followed by an
// invalidation of the configuration's category list, at the end of the public operation.
const QString sourceModificationsCategories = QStringLiteral("ServiceCategories");

// Maps the field names used in the journal to the local columns shared by all languages. The table
// is built once, on the first call.
const QHash<QString, QString>& colonnesBaseCategorie()
{
    static const QHash<QString, QString> colonnes{{QStringLiteral("active"), QStringLiteral("active")},
                                                  {QStringLiteral("idParent"), QStringLiteral("id_parent")},
                                                  {QStringLiteral("position"), QStringLiteral("position")}};
    return colonnes;
}

// Maps the per-language field names to their columns. The table also serves as a test: a name
// found here is a text, which needs a language id to be written.
const QHash<QString, QString>& colonnesLangueCategorie()
{
    static const QHash<QString, QString> colonnes{{QStringLiteral("nom"), QStringLiteral("name")},
                                                  {QStringLiteral("description"), QStringLiteral("description")},
                                                  {QStringLiteral("urlReecrite"), QStringLiteral("link_rewrite")},
                                                  {QStringLiteral("metaTitre"), QStringLiteral("meta_title")},
                                                  {QStringLiteral("metaMotsCles"), QStringLiteral("meta_keywords")},
                                                  {QStringLiteral("metaDescription"), QStringLiteral("meta_description")}};
    return colonnes;
}

// A journalled field of the database road is sent by writing the whole category: the flag,
// the parent, the position and the texts. Any other name would be marked sent unwritten.
bool champEcritParLaBase(const QString& champ)
{
    // Both spellings of the parent are accepted: "parent" comes from _detecterChampsModifies,
    // "idParent" from a change of one field. "shopIds" is absent because modifierEntiteDistante
    // handles it before this check.
    static const QSet<QString> champs{QStringLiteral("categorie_complete"), QStringLiteral("nouvelle catégorie"),
                                      QStringLiteral("active"),             QStringLiteral("parent"),
                                      QStringLiteral("idParent"),           QStringLiteral("position")};
    // The prefix covers the names made for a language that the stored category did not have, such
    // as "traduction_3".
    return champs.contains(champ) || colonnesLangueCategorie().contains(champ)
           || champ.startsWith(QLatin1String("traduction_"));
}

// Surrounding spaces are ignored, so " 12 " gives 12. Empty text, text that is not a number and a
// value too large for 64 bits all give 0.
qint64 entierOuZeroCategorie(const QString& valeur)
{
    bool ok = false;
    const qint64 entier = valeur.trimmed().toLongLong(&ok);
    return ok ? entier : 0;
}

// The ids of `a` missing from `b`, in `a`'s order.
QList<qint64> differenceBoutiquesCategorie(const QList<qint64>& a, const QList<qint64>& b)
{
    QList<qint64> resultat;
    for (const qint64 id : a) {
        // The second test drops repeats: 1, 2, 2, 3 compared with 1 gives 2, 3. The order of the
        // arguments matters, since swapping them turns removed shops into added ones.
        if (!b.contains(id) && !resultat.contains(id))
            resultat.append(id);
    }
    return resultat;
}

// Shops 2 and 3 are shown as "{2, 3}", and no shops as "{}".
QString ensembleBoutiquesCategorie(const QList<qint64>& ids)
{
    QStringList textes;
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return QLatin1Char('{') + textes.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString texteBooleenCategorie(bool valeur)
{
    return valeur ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// --- Whole-category change ---

QStringList ServiceCategories::_detecterChampsModifies(const std::optional<Categorie>& ancienne, const Categorie& nouvelle)
{
    // Without a stored category there is nothing to compare, and the single marker name stands for
    // the whole category.
    if (!ancienne)
        return {QStringLiteral("nouvelle catégorie")};
    QStringList champs;
    // Keeps each name once: a description changed in two languages is still one "description"
    // entry, placed where it was first found.
    const auto ajouter = [&champs](const QString& champ) {
        if (!champs.contains(champ))
            champs.append(champ);
    };
    if (ancienne->active != nouvelle.active)
        ajouter(QStringLiteral("active"));
    if (ancienne->idParent != nouvelle.idParent)
        ajouter(QStringLiteral("parent"));
    if (ancienne->position != nouvelle.position)
        ajouter(QStringLiteral("position"));
    // Walks the languages of the new category. Shop lists are not compared in this method;
    // modifierCategorie deals with them separately.
    for (const auto& [idLangue, texte] : nouvelle.traductions) {
        const std::optional<CategorieLang> avant = ancienne->traductions.chercher(idLangue);
        // A language new to the category is named as a whole, for example "traduction_3", and its
        // individual texts are not compared.
        if (!avant) {
            ajouter(QStringLiteral("traduction_") + QString::number(idLangue));
            continue;
        }
        if (avant->nom != texte.nom)
            ajouter(QStringLiteral("nom"));
        if (avant->description != texte.description)
            ajouter(QStringLiteral("description"));
        if (avant->urlReecrite != texte.urlReecrite)
            ajouter(QStringLiteral("urlReecrite"));
        if (avant->metaTitre != texte.metaTitre)
            ajouter(QStringLiteral("metaTitre"));
        if (avant->metaDescription != texte.metaDescription)
            ajouter(QStringLiteral("metaDescription"));
        if (avant->metaMotsCles != texte.metaMotsCles)
            ajouter(QStringLiteral("metaMotsCles"));
    }
    return champs;
}

QString ServiceCategories::_construireResumeModifications(const std::optional<Categorie>& ancienne,
                                                          const Categorie& nouvelle, const QStringList& champs)
{
    // With no differing field or no stored category, the summary is simply the name in language 1.
    if (champs.isEmpty() || !ancienne)
        return nouvelle.lireNom(1);
    const QString fleche = QStringLiteral(" → ");
    QStringList lignes;
    // The flag, the parent and the position show both values, as in "Active: true → false,
    // Position: 2 → 5". Long texts are only reported as changed, so such a summary cannot be used
    // to write them again.
    for (const QString& champ : champs) {
        if (champ == QLatin1String("active"))
            lignes.append(QStringLiteral("Active: ") + texteBooleenCategorie(ancienne->active) + fleche
                          + texteBooleenCategorie(nouvelle.active));
        else if (champ == QLatin1String("parent"))
            lignes.append(QStringLiteral("Parent: ") + QString::number(ancienne->idParent) + fleche
                          + QString::number(nouvelle.idParent));
        else if (champ == QLatin1String("position"))
            lignes.append(QStringLiteral("Position: ") + QString::number(ancienne->position) + fleche
                          + QString::number(nouvelle.position));
        else if (champ == QLatin1String("nom"))
            lignes.append(QStringLiteral("Nom: ") + ancienne->lireNom(1) + fleche + nouvelle.lireNom(1));
        else if (champ == QLatin1String("description"))
            lignes.append(QStringLiteral("Description modifiée"));
        else if (champ == QLatin1String("urlReecrite"))
            lignes.append(QStringLiteral("URL réécrite modifiée"));
        else if (champ == QLatin1String("metaTitre"))
            lignes.append(QStringLiteral("Meta titre modifié"));
        else if (champ == QLatin1String("metaDescription"))
            lignes.append(QStringLiteral("Meta description modifiée"));
        else if (champ == QLatin1String("metaMotsCles"))
            lignes.append(QStringLiteral("Meta mots-clés modifiés"));
        else
            lignes.append(champ);
    }
    return lignes.join(QStringLiteral(", "));
}

QCoro::Task<bool> ServiceCategories::modifierCategorie(Categorie categorie, std::optional<QString> cheminImage,
                                                       bool imageModifiee)
{
    const qint64 id = categorie.idCategorie;
    // Must be read before any write below: the shop differences, the changed fields and the old
    // names are all measured against this copy.
    const std::optional<Categorie> ancienne = co_await lireCategorieParId(id);
    // The version that is really recorded. It differs from the caller's category when a shop
    // removal is refused.
    Categorie travail = categorie;
    bool limitationBoutiques = false;

    if (ancienne) {
        // With stored shops 1, 2, 3 and edited shops 1, 4, the removed ones are 2 and 3 and the
        // added one is 4.
        const QList<qint64> retirees = differenceBoutiquesCategorie(ancienne->shopIds, categorie.shopIds);
        const QList<qint64> ajoutees = differenceBoutiquesCategorie(categorie.shopIds, ancienne->shopIds);
        const bool parApi = _parApi(TypeOperation::modifierCategorie);
        if (!retirees.isEmpty() && parApi) {
            // The web service cannot unlink a shop: the category keeps its shops.
            travail.shopIds = ancienne->shopIds;
            limitationBoutiques = true;
        } else if (!retirees.isEmpty()) {
            // Links and texts of the removed shops go from the database first, then the local list
            // is changed. If the database fails, the exception leaves the local list as it was.
            const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
            co_await worker->dissocierCategorieDeBoutiques(id, retirees);
            for (const qint64 idShop : retirees)
                co_await worker->supprimerTraductionsCategorieParShop(id, idShop);
            co_await workerLocal->modifierShopIdsCategorie(id, categorie.shopIds);
            _debug->succes(traduire(QStringLiteral("messages_debug.categorie_dissociee_boutiques"),
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("boutiques"), ensembleBoutiquesCategorie(retirees)}}),
                           sourceModificationsCategories);
        }
        // Only the database road links new shops here. Under the web service they stay in the shop
        // list of travail and follow the change recorded below.
        if (!ajoutees.isEmpty() && !parApi) {
            const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
            co_await worker->associerCategorieABoutiques(id, ajoutees, categorie.position);
            QList<CategorieLang> copies;
            // A new shop starts with the category's texts in all its languages: two shops and two
            // languages give four rows. The loop copies each text, so the edited category keeps
            // its own shop ids.
            for (const qint64 idShop : ajoutees) {
                for (CategorieLang t : categorie.traductions.valeurs()) {
                    t.idCategorie = id;
                    t.idShop = idShop;
                    copies.append(t);
                }
            }
            if (!copies.isEmpty()) {
                // The same rows go to the database and then to the local store, so both hold the
                // texts of the new shops.
                co_await worker->sauvegarderTraductionsCategories(copies);
                co_await workerLocal->synchroniserToutesTraductionsCategories(copies);
            }
            _debug->succes(traduire(QStringLiteral("messages_debug.categorie_associee_nouvelles_boutiques"),
                                    {{QStringLiteral("id"), id},
                                     {QStringLiteral("boutiques"), ensembleBoutiquesCategorie(ajoutees)}}),
                           sourceModificationsCategories);
        }
    }

    QStringList champs = _detecterChampsModifies(ancienne, travail);
    // A renaming is recorded per language, with that language's old and new names: undoing it
    // restores the language that changed, and the queue sends the name itself.
    struct RenommageCategorie {
        qint64 idLangue;
        QString ancien;
        QString nouveau;
    };
    QList<RenommageCategorie> renommages;
    if (ancienne) {
        // Only languages present on both sides count as renamed. A language that is new to the
        // category is already covered by its "traduction_" entry.
        for (const auto& [idLangue, texte] : travail.traductions) {
            const std::optional<CategorieLang> avant = ancienne->traductions.chercher(idLangue);
            if (avant && avant->nom != texte.nom)
                renommages.append({idLangue, avant->nom, texte.nom});
        }
    }
    // Removing "nom" keeps a renaming from being recorded twice. A changed position and name leave
    // "position" here, and the name gets its own entry in the loop below.
    if (!renommages.isEmpty())
        champs.removeAll(QStringLiteral("nom"));
    const QString resume = _construireResumeModifications(ancienne, travail, champs);
    // Writes the whole category whatever field is recorded, so a single call stores all the edits.
    // The copies of travail and resume belong to this closure.
    HelperService::EcritureLocale ecriture = [this, travail, resume]() -> QCoro::Task<> {
        co_await modifierEntiteLocalement(travail, QStringLiteral("categorie_complete"), resume);
    };
    // Replaces the local write once it has been handed over, so the later entries of the same edit
    // do not save the category again.
    const HelperService::EcritureLocale dejaEcrite = []() -> QCoro::Task<> { co_return; };
    bool connecte = false;
    // Skipped only when renamings are the sole difference; the first renaming then carries the
    // local write. An edit without any difference is still recorded, as "categorie_complete".
    if (renommages.isEmpty() || !champs.isEmpty()) {
        // The separator matters: modifierEntiteDistante splits the joined names on the same ", "
        // to check them one by one.
        const QString champ = champs.isEmpty() ? QStringLiteral("categorie_complete") : champs.join(QStringLiteral(", "));
        const std::optional<QString> ancienneValeur = ancienne ? ancienne->lireNom(1) : QString();
        connecte = co_await HelperService::modifierAvecSynchronisation(champ, id, ecriture, travail.lireNom(1), resume,
                                                                       TypeEntite::categorie,
                                                                       TypeOperation::modifierCategorie, ancienneValeur);
        ecriture = dejaEcrite;
    }
    // One entry per renamed language. The answer kept in connecte is that of the last entry
    // recorded.
    for (const RenommageCategorie& r : renommages) {
        connecte = co_await HelperService::modifierAvecSynchronisation(
            QStringLiteral("nom"), id, ecriture, travail.lireNom(r.idLangue), r.nouveau, TypeEntite::categorie,
            TypeOperation::modifierCategorie, r.ancien, r.idLangue);
        ecriture = dejaEcrite;
    }
    serviceConfiguration->invaliderCacheCategories();

    // Runs after the change is recorded, so a failed upload does not undo the edited fields. A
    // changed image with no path or an empty one sends nothing.
    if (imageModifiee && cheminImage && !cheminImage->isEmpty()) {
        std::exception_ptr echecImage;
        // Any exception is logged and goes no further, so an image problem cannot hide the answer
        // or the limitation reported below.
        try {
            co_await uploaderImageCategorie(travail, *cheminImage);
        } catch (...) {
            echecImage = std::current_exception();
        }
        if (echecImage) {
            const QString texte = texteErreur(echecImage);
            _debug->erreur(traduire(QStringLiteral("erreurs.erreur_upload_image_apres_modification"),
                                    {{QStringLiteral("details"), texte}}),
                           sourceModificationsCategories, std::nullopt, texte);
        }
    }

    // Comes last so that the other fields and the image have already been handled. The caller then
    // receives this exception instead of the connection answer.
    if (limitationBoutiques)
        throw LimitationApiException(traduire(QStringLiteral("erreurs.limitation_api_retrait_boutique")));
    co_return connecte;
}

// --- Local and remote application ---

QCoro::Task<> ServiceCategories::modifierEntiteLocalement(Categorie categorie, QString champ, QString valeur,
                                                          std::optional<qint64> idLangue)
{
    // A copy of the shared pointer for the closures below, which then do not need this service
    // object.
    const std::shared_ptr<WorkerCategorieSqlite> worker = workerLocal;
    const qint64 id = categorie.idCategorie;
    // The summary received as value is not used here: the category itself holds the data. An empty
    // shop list leaves the stored links alone instead of clearing them.
    if (champ == QLatin1String("categorie_complete")) {
        const QList<Categorie> categories{categorie};
        co_await worker->sauvegarderCategories(categories);
        if (!categorie.shopIds.isEmpty())
            co_await worker->modifierShopIdsCategorie(id, categorie.shopIds);
        co_return;
    }

    // Texts are stored per shop, so the change has to be repeated for each of the category's
    // shops; shop 1 stands in when none is known.
    const QList<qint64> cibles = categorie.shopIds.isEmpty() ? QList<qint64>{1} : categorie.shopIds;
    const EcritureColonne ecrireColonne = [worker, id](QString colonne, QVariant v) -> QCoro::Task<> {
        co_await worker->modifierChampCategorie(id, colonne, v);
    };
    // One change of a name for a category in shops 1 and 3 updates two rows, both in the same
    // language.
    const EcritureLangue ecrireLangue = [worker, id, cibles](qint64 langue, QString colonne, QVariant v) -> QCoro::Task<> {
        for (const qint64 idShop : cibles)
            co_await worker->modifierChampTraductionCategorie(id, langue, idShop, colonne, v.toString());
    };
    const EcritureBoutiques ecrireBoutiques = [worker, id](QList<qint64> ids) -> QCoro::Task<> {
        co_await worker->modifierShopIdsCategorie(id, ids);
    };
    // The journal stores values as text; these two fields are turned into integers before they
    // reach their columns, with 0 for unreadable text.
    const QHash<QString, ConversionChamp> conversions{
        {QStringLiteral("idParent"), [](const QString& v) { return QVariant(entierOuZeroCategorie(v)); }},
        {QStringLiteral("position"), [](const QString& v) { return QVariant(entierOuZeroCategorie(v)); }}};
    // The helper matches the field name with the two column tables and the shop list, and receives
    // one writer for each of the three cases.
    co_await modifierChampLocalement(champ, idLangue, colonnesBaseCategorie(), colonnesLangueCategorie(), ecrireColonne,
                                     ecrireLangue, ecrireBoutiques, valeur, conversions);
}

QCoro::Task<> ServiceCategories::reappliquerModificationsEnAttente(std::optional<QList<qint64>> idsCategories,
                                                                    std::optional<DateHeure> lectureDepuis)
{
    // Only per-field changes carry a value: a text of one language, or a shop list.
    const ReapplicationModifications::Ecriture ecrire = [this](JournalModification entree) -> QCoro::Task<> {
        // Needs both a language and a known text name. Joined names from a whole-category change,
        // such as "position, description", match neither test and are left out.
        const bool texte = entree.idLangue && colonnesLangueCategorie().contains(entree.champModifie);
        if (!texte && entree.champModifie != QLatin1String("shopIds"))
            co_return;
        // Read again for each entry, because the local write takes the target shops from this copy
        // and an earlier entry may have changed them. An entry whose category is not stored is
        // passed over without an error.
        const std::optional<Categorie> categorie = co_await lireCategorieParId(entree.idEntite);
        if (!categorie)
            co_return;
        // An entry without a new value is written as an empty text.
        co_await modifierEntiteLocalement(*categorie, entree.champModifie, entree.nouvelleValeur.value_or(QString()),
                                          entree.idLangue);
    };
    co_await ReapplicationModifications::reappliquer(TypeEntite::categorie, idsCategories, lectureDepuis, ecrire,
                                                     sourceModificationsCategories);
    // Rows may have been rewritten behind the list held in memory, so the next read has to load it
    // again.
    serviceConfiguration->invaliderCacheCategories();
}

QCoro::Task<> ServiceCategories::modifierEntiteDistante(Categorie categorie, QString champ,
                                                        std::optional<qint64> idLangue, std::optional<qint64> idShop,
                                                        QString nouvelleValeur, TraductionsCategorie traductions)
{
    // Handled before the road is chosen, as linking shops uses its own worker call and not the
    // field writes below. A value that holds no shop sends nothing and counts as done.
    if (champ == QLatin1String("shopIds")) {
        const QList<qint64> boutiques = HelperService::lireListeBoutiques(nouvelleValeur);
        if (boutiques.isEmpty())
            co_return;
        const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
        QList<qint64> refusees;
        // All the shops are tried even after a refusal, so the error can name the refused ones
        // together.
        for (const qint64 boutique : boutiques) {
            const bool associee = co_await worker->associerCategorieABoutique(categorie, boutique);
            if (!associee)
                refusees.append(boutique);
        }
        // Each refusal is logged by the worker; the change is not done while one remains.
        if (!refusees.isEmpty())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.association_categorie_refusee"),
                                        {{QStringLiteral("id"), categorie.idCategorie},
                                         {QStringLiteral("boutiques"), ensembleBoutiquesCategorie(refusees)}}));
        co_return;
    }

    if (_parApi(TypeOperation::modifierCategorie)) {
        // The helper supplies the category and its texts; this closure only turns them into the
        // call to the web service worker.
        const std::function<QCoro::Task<>(Categorie, TraductionsCategorie)> ecritureApi =
            [this, champ, idLangue, idShop, nouvelleValeur](Categorie c, TraductionsCategorie texte) -> QCoro::Task<> {
            const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
            // Stays absent when the field has no language or there are no texts, and the worker
            // then receives the category without replacement texts.
            std::optional<TraductionsCategorie> nouvelles;
            if (idLangue && !texte.estVide()) {
                // The field name doubles as fallback: "metaTitre" becomes "meta_title", and a name
                // outside the table passes through unchanged.
                const QString colonne = colonnesLangueCategorie().value(champ, champ);
                const QList<CategorieLang> modifiees =
                    HelperService::appliquerModificationTraduction(colonne, *idLangue, nouvelleValeur, texte.valeurs());
                // The helper returns a plain list, which is indexed by language again because the
                // worker expects that form.
                TraductionsCategorie parLangue;
                for (const CategorieLang& t : modifiees)
                    parLangue.inserer(t.idLangue, t);
                nouvelles = parLangue;
            }
            co_await worker->modifierCategorie(c, idShop, nouvelles);
        };
        // Left empty since this branch is only entered when the web service is the configured
        // road.
        const HelperService::EcritureBdd sansBdd;
        co_await HelperService::helperModifierEntiteDistante<Categorie, TraductionsCategorie>(
            champ, categorie, idLangue, idShop, ecritureApi, sansBdd, nouvelleValeur, traductions, serviceMethodes,
            TypeOperation::modifierCategorie);
        co_return;
    }

    // The database road writes the whole category: a field it does not carry fails here
    // rather than being counted as sent.
    for (const QString& piece : champ.split(QStringLiteral(", "))) {
        if (!champEcritParLaBase(piece.trimmed()))
            throw ErreurSimple(traduire(QStringLiteral("erreurs.champ_categorie_non_envoye_bdd"),
                                        {{QStringLiteral("champ"), piece.trimmed()},
                                         {QStringLiteral("id"), categorie.idCategorie}}));
    }
    const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
    co_await worker->modifierCategorieComplet(categorie, idShop);
}

QCoro::Task<> ServiceCategories::modifierChampsDistantsSansLigne(qint64 idCategorie,
                                                                 QList<JournalModification> modifications,
                                                                 std::optional<qint64> idShop)
{
    const bool parApi = _parApi(TypeOperation::modifierCategorie);
    // Builds the error without throwing it, so the two places that need it raise the same message.
    const auto introuvable = [idCategorie]() {
        return ErreurSimple(traduire(QStringLiteral("erreurs.categorie_introuvable"), {{QStringLiteral("id"), idCategorie}}));
    };
    // The parent and the position move the category in the tree: the database road does that
    // from the whole category only.
    static const QHash<QString, QString> colonnesSeulesApi{{QStringLiteral("idParent"), QStringLiteral("id_parent")},
                                                           {QStringLiteral("position"), QStringLiteral("position")}};
    QList<ValeurChampDistant> champs;
    // The entries are all translated before the first write, so one that cannot be replayed fails
    // the call while the shop is still untouched.
    for (const JournalModification& m : std::as_const(modifications)) {
        ValeurChampDistant champ;
        // A text name without a language does not match here or below, and ends as "category not
        // found". So does a summary such as "active, position", whose joined name is in no table.
        if (m.idLangue && colonnesLangueCategorie().contains(m.champModifie)) {
            champ.colonne = colonnesLangueCategorie().value(m.champModifie);
            champ.idLangue = m.idLangue;
        } else if (m.champModifie == QLatin1String("active")) {
            champ.colonne = QStringLiteral("active");
        } else if (parApi && colonnesSeulesApi.contains(m.champModifie)) {
            champ.colonne = colonnesSeulesApi.value(m.champModifie);
        } else {
            throw introuvable();
        }
        // Prepared according to the target column, for both roads. A missing value is treated as
        // an empty text.
        champ.valeur = HelperWorkerMysql::normaliserValeurPourBdd(champ.colonne, m.nouvelleValeur.value_or(QString()));
        champs.append(champ);
    }
    if (!parApi) {
        const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
        co_await worker->modifierChampsCategorie(idCategorie, champs, idShop);
        co_return;
    }
    const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
    QList<qint64> boutiques;
    // An absent shop id and 0 or less both mean no particular shop, which leads to the search
    // below.
    if (idShop && *idShop > 0) {
        boutiques.append(*idShop);
    } else {
        const QList<Boutique> connues = co_await serviceConfiguration->obtenirBoutiques();
        for (const Boutique& b : connues) {
            // The configuration knows the shops but not which of them hold this category, so the
            // web service is asked shop by shop. If shops 1, 2 and 3 are known and 2 lacks the
            // category, the fields are written in 1 and 3.
            const bool presente = co_await worker->categorieDansBoutique(idCategorie, b.idShop);
            if (presente)
                boutiques.append(b.idShop);
        }
        // A category that none of the known shops holds is reported as not found instead of
        // counting as sent.
        if (boutiques.isEmpty())
            throw introuvable();
    }
    co_await worker->modifierChampsCategorie(idCategorie, champs, boutiques);
}

QCoro::Task<> ServiceCategories::associerBoutiquesMysql(qint64 idCategorie, QList<qint64> shopIds)
{
    const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
    // The last argument is the position of the new links, here 0; modifierCategorie passes the
    // category's own position to the same call.
    co_await worker->associerCategorieABoutiques(idCategorie, shopIds, 0);
}

QCoro::Task<> ServiceCategories::dissocierBoutiquesMysql(qint64 idCategorie, QList<qint64> shopIds)
{
    const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
    // Removes the links only. Deleting the texts of those shops is a separate worker call, which
    // modifierCategorie makes itself.
    co_await worker->dissocierCategorieDeBoutiques(idCategorie, shopIds);
}

// --- Moves ---

QCoro::Task<bool> ServiceCategories::deplacerCategorie(qint64 idAncienParent, qint64 idCategorie,
                                                       qint64 idNouveauParent, qint64 nouvellePosition)
{
    const std::optional<Categorie> categorie = co_await lireCategorieParId(idCategorie);
    // A category counts as root through its flag or through a parent of 0. Either one forbids the
    // move.
    if (categorie && (categorie->estCategorieRacine || categorie->idParent == 0))
        throw ValidationException(traduire(QStringLiteral("categories.messages.impossible_deplacer_racine")),
                                  QStringLiteral("idCategorie"));
    const std::optional<Categorie> parent = co_await lireCategorieParId(idNouveauParent);
    if (!parent)
        throw ValidationException(traduire(QStringLiteral("erreurs.categorie_parent_introuvable"),
                                           {{QStringLiteral("id"), idNouveauParent},
                                            {QStringLiteral("idParent"), idNouveauParent}}),
                                  QStringLiteral("idParent"));
    // Has to pass before the configured method is even looked at, so a false answer also means
    // that the move itself was found valid.
    co_await _verifierPasDeCycle(idCategorie, idNouveauParent);

    // Only the two database methods move the category here. For the others nothing has been
    // written, and deplacerCategorieViaApi offers the other road.
    const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::modifierCategorie);
    if (methode != MethodeOperation::baseDonnees && methode != MethodeOperation::bddSeul)
        co_return false;

    const std::shared_ptr<WorkerCategorieMysql> worker = co_await _obtenirWorkerMysql();
    co_await worker->deplacerCategorieBDD(idAncienParent, idCategorie, idNouveauParent, nouvellePosition);
    // The whole tree is read back because a move can affect more rows than the moved one, such as
    // sibling positions. Categories, shop links and texts are replaced in turn, and the list in
    // memory is invalidated only after the three are stored.
    const QList<Categorie> categories = co_await worker->recupererCategoriesBDD();
    co_await workerLocal->synchroniserCategories(categories);
    const QList<Ligne> liens = co_await worker->recupererCategoryShopBDD();
    co_await workerLocal->synchroniserCategoryShop(liens);
    const QList<CategorieLang> traductions = co_await worker->recupererToutesTraductionsCategoriesBDD();
    co_await workerLocal->synchroniserToutesTraductionsCategories(traductions);
    serviceConfiguration->invaliderCacheCategories();
    co_return true;
}

QCoro::Task<> ServiceCategories::deplacerCategorieViaApi(Categorie categorie, QList<Categorie> freresDecales,
                                                         qint64 idNouveauParent, qint64 nouvellePosition)
{
    // Checked here as well, since this method can be called without going through
    // deplacerCategorie. It must precede the sibling changes, which would otherwise be recorded
    // for a move that is then refused.
    co_await _verifierPasDeCycle(categorie.idCategorie, idNouveauParent);
    const std::optional<Categorie> parent = co_await lireCategorieParId(idNouveauParent);
    // An unknown parent counts as depth 0, which puts the moved category at depth 1.
    const qint64 profondeurParent = parent ? parent->niveauProfondeur : 0;

    // Each sibling moves one place down, from 3 to 4 for example, before the moved category takes
    // its position. Each one is a change of its own, so a failure midway leaves the earlier ones
    // recorded.
    for (const Categorie& frere : freresDecales) {
        Categorie decale = frere;
        decale.position = frere.position + 1;
        co_await modifierCategorie(decale);
    }
    Categorie deplacee = categorie;
    deplacee.idParent = idNouveauParent;
    deplacee.position = nouvellePosition;
    deplacee.niveauProfondeur = profondeurParent + 1;
    co_await modifierCategorie(deplacee);
    // Measured from the caller's category, since deplacee already holds the new depth. Under a
    // parent at depth 2, a category that was at depth 5 gets 3, so delta is -2 and a child at
    // depth 6 goes to 4.
    const qint64 delta = profondeurParent + 1 - categorie.niveauProfondeur;
    if (delta != 0)
        co_await _recalculerNiveauxDescendants(categorie.idCategorie, delta);
}

QCoro::Task<> ServiceCategories::_recalculerNiveauxDescendants(qint64 idCategorie, qint64 delta)
{
    // One snapshot serves both the search and the new depths, so each descendant is shifted
    // exactly once from its stored value.
    const QList<Categorie> toutes = co_await workerLocal->lireCategories();
    QList<Categorie> descendants;
    QList<qint64> aVisiter{idCategorie};
    // Starts with the moved category itself, whose depth was already written by the caller and
    // must not be shifted again.
    QSet<qint64> vus{idCategorie};
    // Depth-first, each category once: a damaged tree that loops still ends.
    std::function<void(qint64)> descendre = [&](qint64 idParent) {
        for (const Categorie& c : toutes) {
            // Skips rows that are not direct children, rows that name themselves as parent, and
            // rows already visited.
            if (c.idParent != idParent || c.idCategorie == c.idParent || vus.contains(c.idCategorie))
                continue;
            vus.insert(c.idCategorie);
            descendants.append(c);
            descendre(c.idCategorie);
        }
    };
    descendre(idCategorie);
    // Only the local depth column is written, with no journal entry for the descendants.
    for (const Categorie& d : std::as_const(descendants))
        co_await workerLocal->modifierChampCategorie(d.idCategorie, QStringLiteral("level_depth"),
                                                     QVariant(d.niveauProfondeur + delta));
    // A category without descendants changed nothing here, so the list does not need another
    // invalidation.
    if (!descendants.isEmpty())
        serviceConfiguration->invaliderCacheCategories();
}

QCoro::Task<> ServiceCategories::_verifierPasDeCycle(qint64 idCategorie, qint64 idNouveauParent)
{
    const QList<Categorie> toutes = co_await workerLocal->lireCategories();
    // Indexing the parents by id lets the climb below follow the tree without searching the list
    // at each step.
    QHash<qint64, qint64> parents;
    for (const Categorie& c : toutes)
        parents.insert(c.idCategorie, c.idParent);
    // Each id once: a stored loop that avoids the moved category ends the walk.
    QSet<qint64> vus;
    qint64 courant = idNouveauParent;
    // Climbs from the new parent towards the top. Moving 5 under 9, with 9 under 7 and 7 under 5,
    // visits 9, 7, then 5 and is refused; choosing 5 itself as parent is refused at the first
    // step.
    while (courant > 0 && !vus.contains(courant)) {
        if (courant == idCategorie)
            throw ValidationException(traduire(QStringLiteral("erreurs.deplacement_circulaire")), QStringLiteral("idParent"));
        vus.insert(courant);
        // An id absent from the local store ends the climb without an error, as nothing more is
        // known above it.
        const auto parent = parents.constFind(courant);
        if (parent == parents.constEnd())
            break;
        courant = *parent;
    }
}

// --- Image upload ---

QCoro::Task<bool> ServiceCategories::uploaderImageCategorie(Categorie categorie, QString chemin)
{
    const QString nom = categorie.lireNom(1);
    std::exception_ptr echec;
    try {
        const std::shared_ptr<WorkerCategorieApi> worker = co_await _obtenirWorkerApi();
        const bool envoyee = co_await worker->uploaderImageCategorie(categorie.idCategorie, chemin);
        // The refresh follows a confirmed upload, because it drops the image file on disk and
        // makes the views reload.
        if (envoyee) {
            _debug->succes(traduire(QStringLiteral("categories.messages.image_uploadee_succes"), {{QStringLiteral("nom"), nom}}),
                           sourceModificationsCategories);
            co_await _rafraichirImage(categorie.idCategorie);
            co_return true;
        }
        // A refusal by the worker answers false without an exception; modifierCategorie therefore
        // goes on normally after it.
        _debug->erreur(traduire(QStringLiteral("messages_debug.echec_upload_image_categorie"), {{QStringLiteral("nom"), nom}}),
                       sourceModificationsCategories);
        co_return false;
    } catch (...) {
        echec = std::current_exception();
    }
    // Exceptions are reduced to a logged text and false. The category's name in language 1 is
    // added so that the entry can be traced to it.
    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_upload_image"),
                            {{QStringLiteral("details"), QStringLiteral("catégorie \"%1\": %2").arg(nom, texte)}}),
                   sourceModificationsCategories, std::nullopt, texte);
    co_return false;
}
