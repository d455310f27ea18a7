// The product writes that go to the shop at once, without the journal: creation, deletion,
// combinations and the import of values onto an existing product. The shop is written first,
// the local store afterwards.
#include "services/data_management/service_produits.h"

#include "config/exceptions.h"
#include "donnees/workers/mysql/helper_worker_mysql.h"
#include "donnees/workers/api/worker_produit_api.h"
#include "donnees/workers/mysql/worker_produit_mysql.h"
#include "donnees/workers/sqlite/worker_produit_sqlite.h"
#include "entites/boutique.h"
#include "entites/langue.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/drapeau_observable.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"

#include <QMap>
#include <algorithm>

namespace {

const QString sourceEcrituresProduits = QStringLiteral("ServiceProduits");

bool methodeApiEcrituresProduits(MethodeOperation methode)
{
    // Both web-service methods count alike here. In ajouterProduit whatever is neither of them
    // goes to the database branch, so a new MethodeOperation value would take that road too.
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

// What a created product is read back with.
ServiceProduits::OptionsProduits optionsRelectureCreation()
{
    ServiceProduits::OptionsProduits options;
    for (const char* cle : {"id_produit", "logo", "name", "reference", "prixAchat", "prix", "quantity", "poids", "marque",
                            "fournisseur", "categorie", "attributs", "caracteristiques", "description",
                            "descriptionCourte", "active"})
        options.insert(QString::fromLatin1(cle), true);
    return options;
}

// What a product is read back with after a combination write through the database.
WorkerProduitMysql::OptionsLecture optionsRelectureDeclinaisons()
{
    WorkerProduitMysql::OptionsLecture options;
    // The "declinaisons" key is the one the callers depend on: when the product has a local row,
    // _remplacerDeclinaisonsLocales takes nothing else from the product read with these options.
    for (const char* cle : {"id_produit", "reference", "nom", "prix", "prix_achat", "stock", "actif", "ean13",
                            "date_ajout", "date_modification", "id_categorie_defaut", "declinaisons"})
        options.insert(QString::fromLatin1(cle), true);
    return options;
}

Ligne ligneProductShopCreation(const NouveauProduit& v, qint64 idProduit, qint64 idShop)
{
    // The row is built from the values asked for at creation, not from the product read back. A
    // missing tax group is written as 0, the price is always shown, and the visibility is settled
    // by Produit::visibiliteOuDrapeau from the optional text and the catalogue flag, as for the
    // shop association in ajouterProduit.
    return Ligne{{QStringLiteral("id_product"), idProduit},
                 {QStringLiteral("id_shop"), idShop},
                 {QStringLiteral("active"), v.active ? 1 : 0},
                 {QStringLiteral("visibility"), Produit::visibiliteOuDrapeau(v.visibility, v.visibleCatalogue)},
                 {QStringLiteral("available_for_order"), v.disponibleCommande ? 1 : 0},
                 {QStringLiteral("show_price"), 1},
                 {QStringLiteral("online_only"), v.enLigne ? 1 : 0},
                 {QStringLiteral("price"), v.prix},
                 {QStringLiteral("wholesale_price"), v.prixAchat},
                 {QStringLiteral("id_tax_rules_group"), v.idTaxRulesGroup.value_or(0)}};
}

NouveauProduitApi nouveauProduitApi(const NouveauProduit& v, const QList<ProduitLangue>& langues)
{
    // Neither the initial quantity nor the shop ids are carried over. ajouterProduit sends the
    // quantity in a second call once the product has an id, so a field added to NouveauProduit has
    // to be copied here, or sent that way, to reach the shop.
    NouveauProduitApi n;
    n.nom = v.nom;
    n.reference = v.reference;
    n.ean13 = v.ean13;
    n.upc = v.upc;
    n.prix = v.prix;
    n.prixAchat = v.prixAchat;
    n.poids = v.poids;
    n.largeur = v.largeur;
    n.hauteur = v.hauteur;
    n.profondeur = v.profondeur;
    n.ecotax = v.ecotax;
    n.additionalShippingCost = v.additionalShippingCost;
    n.unitPriceRatio = v.unitPriceRatio;
    n.unity = v.unity;
    n.active = v.active;
    n.disponibleCommande = v.disponibleCommande;
    n.visibleCatalogue = v.visibleCatalogue;
    n.visibility = v.visibility;
    n.enLigne = v.enLigne;
    n.condition = v.condition;
    n.dateDisponibilite = v.dateDisponibilite;
    n.location = v.location;
    n.outOfStock = v.outOfStock;
    n.lowStockThreshold = v.lowStockThreshold;
    n.lowStockAlert = v.lowStockAlert;
    n.isVirtual = v.isVirtual;
    n.customizable = v.customizable;
    n.uploadableFiles = v.uploadableFiles;
    n.textFields = v.textFields;
    n.advancedStockManagement = v.advancedStockManagement;
    n.idCategorieDefaut = v.idCategorieDefaut;
    n.idCategories = v.idsCategories;
    n.idMarque = v.idMarque;
    n.idFournisseur = v.idFournisseur;
    n.idTaxRulesGroup = v.idTaxRulesGroup;
    n.langues = langues;
    return n;
}

NouveauProduitMysql nouveauProduitMysql(const NouveauProduit& v, const QList<ProduitLangue>& langues)
{
    // Here the quantity and the shop ids travel with the creation itself, which is why
    // ajouterProduit has no separate stock write on the database road.
    NouveauProduitMysql n;
    n.nom = v.nom;
    n.langues = langues;
    n.shopIds = v.shopIds;
    n.idCategorieDefaut = v.idCategorieDefaut;
    n.prix = v.prix;
    n.prixAchat = v.prixAchat;
    n.stock = v.stock;
    n.active = v.active;
    n.disponibleCommande = v.disponibleCommande;
    n.enLigne = v.enLigne;
    n.visibleCatalogue = v.visibleCatalogue;
    n.visibility = v.visibility;
    n.idMarque = v.idMarque;
    n.idFournisseur = v.idFournisseur;
    n.idTaxRulesGroup = v.idTaxRulesGroup;
    n.reference = v.reference;
    n.ean13 = v.ean13;
    n.upc = v.upc;
    n.unity = v.unity;
    n.location = v.location;
    n.poids = v.poids;
    n.largeur = v.largeur;
    n.hauteur = v.hauteur;
    n.profondeur = v.profondeur;
    n.ecotax = v.ecotax;
    n.additionalShippingCost = v.additionalShippingCost;
    n.unitPriceRatio = v.unitPriceRatio;
    n.lowStockAlert = v.lowStockAlert;
    n.isVirtual = v.isVirtual;
    n.advancedStockManagement = v.advancedStockManagement;
    n.lowStockThreshold = v.lowStockThreshold;
    n.outOfStock = v.outOfStock;
    n.customizable = v.customizable;
    n.uploadableFiles = v.uploadableFiles;
    n.textFields = v.textFields;
    n.condition = v.condition;
    n.dateDisponibilite = v.dateDisponibilite;
    return n;
}

// --- Import ---

bool presenteImport(const QVariant& valeur)
{
    // An empty text is still present by this test. appliquerValeursImport therefore sets the field
    // to it, whereas the field list of the database road drops it with its own check on the text
    // form.
    return valeur.isValid() && !valeur.isNull();
}

bool drapeauImport(const QVariant& valeur)
{
    return lecture::booleenShop(valeur, false);
}

// The product with every present import value applied; keys outside the import table leave it.
Produit appliquerValeursImport(Produit p, const Ligne& valeurs)
{
    // The product is a copy, so the caller's one is untouched. Each key is applied independently
    // of the others, which lets modifierProduitImport call this with a row of a single key after
    // each write the shop accepted.
    for (const auto& [cle, valeur] : valeurs) {
        if (!presenteImport(valeur))
            continue;
        // The value is read in its three forms before the key is known, and the matching branch
        // uses one of them. A present value that gives no real number sets a real field to 0.0
        // rather than leaving it as it was.
        const double reel = lecture::reelOptionnel(valeur).value_or(0.0);
        const qint64 entier = lecture::entier(valeur);
        const QString texte = lecture::texte(valeur);
        if (cle == QLatin1String("active"))
            p.active = drapeauImport(valeur);
        else if (cle == QLatin1String("reference"))
            p.reference = texte;
        else if (cle == QLatin1String("ean13"))
            p.ean13 = texte;
        else if (cle == QLatin1String("upc"))
            p.upc = texte;
        else if (cle == QLatin1String("prix"))
            p.prix = reel;
        else if (cle == QLatin1String("prixAchat"))
            p.prixAchat = reel;
        else if (cle == QLatin1String("poids"))
            p.poids = reel;
        else if (cle == QLatin1String("stock"))
            p.stock = entier;
        else if (cle == QLatin1String("largeur"))
            p.largeur = reel;
        else if (cle == QLatin1String("hauteur"))
            p.hauteur = reel;
        else if (cle == QLatin1String("profondeur"))
            p.profondeur = reel;
        else if (cle == QLatin1String("ecotax"))
            p.ecotax = reel;
        else if (cle == QLatin1String("fraisLivraisonSupp"))
            p.additionalShippingCost = reel;
        else if (cle == QLatin1String("unite"))
            p.unity = texte;
        else if (cle == QLatin1String("prixUnitaire"))
            p.unitPriceRatio = reel;
        else if (cle == QLatin1String("seuilStockBas"))
            p.lowStockThreshold = entier;
        else if (cle == QLatin1String("alerteStockBas"))
            p.lowStockAlert = drapeauImport(valeur);
        else if (cle == QLatin1String("emplacement"))
            p.location = texte;
        else if (cle == QLatin1String("actionRupture"))
            p.outOfStock = entier;
        else if (cle == QLatin1String("produitVirtuel"))
            p.isVirtual = drapeauImport(valeur);
        else if (cle == QLatin1String("personnalisable"))
            p.customizable = entier;
        else if (cle == QLatin1String("fichiersUpload"))
            p.uploadableFiles = entier;
        else if (cle == QLatin1String("champsTexte"))
            p.textFields = entier;
        else if (cle == QLatin1String("gestionStockAvancee"))
            p.advancedStockManagement = drapeauImport(valeur);
        else if (cle == QLatin1String("dateDisponibilite"))
            p.dateDisponibilite = lecture::date(valeur);
        else if (cle == QLatin1String("condition"))
            p.condition = texte;
        else if (cle == QLatin1String("visibilite"))
            p.visibility = texte;
        else if (cle == QLatin1String("marque"))
            p.idMarque = entier;
        else if (cle == QLatin1String("fournisseur"))
            p.idFournisseur = entier;
    }
    return p;
}

// Whether the database worker's single-field update of products knows the name.
bool champAccepteBddImport(const QString& nom)
{
    // The shop table is optional and is tested before it is searched. "categories" is accepted by
    // name, whatever the tables hold.
    const TablesChampsMysql& tables = WorkerProduitMysql::tablesChamps();
    return nom == QLatin1String("categories") || tables.champsBase.contient(nom) || tables.champsLangue.contient(nom)
           || (tables.champsShop && tables.champsShop->contient(nom));
}

} // namespace

// "prix" becomes "price", while "reference" has no entry and comes back as it is. An unknown key
// also comes back unchanged, so this mapping refuses nothing: champAccepteBddImport does that on
// the result.
QString ServiceProduits::champBddImport(const QString& cleImport)
{
    // The single-field update's own names for the import keys it does not know as such.
    static const QHash<QString, QString> noms{
        {QStringLiteral("prix"), QStringLiteral("price")},
        {QStringLiteral("prixAchat"), QStringLiteral("wholesale_price")},
        {QStringLiteral("poids"), QStringLiteral("weight")},
        {QStringLiteral("stock"), QStringLiteral("quantity")},
        {QStringLiteral("fraisLivraisonSupp"), QStringLiteral("additionalShippingCost")},
        {QStringLiteral("unite"), QStringLiteral("unity")},
        {QStringLiteral("prixUnitaire"), QStringLiteral("unitPriceRatio")},
        {QStringLiteral("seuilStockBas"), QStringLiteral("lowStockThreshold")},
        {QStringLiteral("alerteStockBas"), QStringLiteral("lowStockAlert")},
        {QStringLiteral("emplacement"), QStringLiteral("location")},
        {QStringLiteral("actionRupture"), QStringLiteral("outOfStock")},
        {QStringLiteral("produitVirtuel"), QStringLiteral("isVirtual")},
        {QStringLiteral("personnalisable"), QStringLiteral("customizable")},
        {QStringLiteral("fichiersUpload"), QStringLiteral("uploadableFiles")},
        {QStringLiteral("champsTexte"), QStringLiteral("textFields")},
        {QStringLiteral("gestionStockAvancee"), QStringLiteral("advancedStockManagement")},
        {QStringLiteral("visibilite"), QStringLiteral("visibility")}};
    return noms.value(cleImport, cleImport);
}

QString ServiceProduits::texteValeurImport(const QVariant& valeur)
{
    // Booleans and floating-point numbers are picked out first because each has its own text form;
    // other types fall through to the checks below.
    switch (valeur.typeId()) {
    case QMetaType::Bool:
        return lecture::texteBooleen(valeur.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return lecture::texteReel(valeur.toDouble());
    default:
        break;
    }
    // DateHeure is a type of this program, so it has no constant to use in the switch above and is
    // recognised by comparing the meta types.
    if (valeur.metaType() == QMetaType::fromType<DateHeure>())
        return valeur.value<DateHeure>().versIso8601();
    // An empty result here makes modifierProduitImport skip the field on the database road.
    return lecture::texte(valeur);
}

// --- Creation ---

QCoro::Task<QList<ProduitLangue>> ServiceProduits::_completerTraductionsProduit(
    QString nom, std::optional<QList<ProduitLangue>> traductions)
{
    const QList<Langue> langues = co_await serviceConfiguration->obtenirLangues();
    QList<qint64> ids;
    for (const Langue& l : langues)
        ids.append(l.idLangue);
    // With no known language, language 1 stands in, so the list of ids is never empty and the
    // product gets at least one translation.
    if (ids.isEmpty())
        ids.append(1);

    // With nothing to complete from, each language gets the bare name and a slug made from it:
    // languages 1 and 2 give two rows that differ only by idLangue. The product id is 0 because
    // the product does not exist yet.
    if (!traductions || traductions->isEmpty()) {
        QList<ProduitLangue> resultat;
        for (const qint64 id : std::as_const(ids))
            resultat.append(ProduitLangue{.idProduit = 0, .idLangue = id, .nom = nom, .urlReecrite = HelperTexte::genererSlug(nom)});
        co_return resultat;
    }
    // Keyed by language, so when two translations name the same language the later one in the list
    // replaces the earlier.
    QMap<qint64, ProduitLangue> index;
    for (const ProduitLangue& t : *traductions)
        index.insert(t.idLangue, t);
    // The copy keeps every text of its source and changes the language. The slug is generated only
    // when the source has none, so a rewritten URL that was typed in is repeated as it stands.
    const std::function<ProduitLangue(const ProduitLangue&, qint64)> copier = [](const ProduitLangue& source, qint64 id) {
        ProduitLangue copie = source;
        copie.idLangue = id;
        if (copie.urlReecrite.isEmpty())
            copie.urlReecrite = HelperTexte::genererSlug(copie.nom);
        return copie;
    };
    const std::function<QString(const ProduitLangue&)> texte = [](const ProduitLangue& t) { return t.nom; };
    const QMap<qint64, ProduitLangue> completes = HelperService::completerTraductionsManquantes<ProduitLangue>(
        copier, texte, serviceConfiguration->lireIdLangueSelectionnee(), ids, index);
    // QMap hands its values out by ascending key, so the translations come back in order of
    // language id, whatever order they were given in.
    co_return completes.values();
}

QCoro::Task<Produit> ServiceProduits::ajouterProduit(NouveauProduit valeurs)
{
    // Kept outside the try block so that the failure is logged once at the end, whichever step
    // threw, and then passed on with its original type.
    std::exception_ptr echec;
    try {
        // Only an absent list is warned about. An empty one passes silently, yet
        // _completerTraductionsProduit treats both the same and builds the translations from the
        // name.
        if (!valeurs.langues)
            _debug->avertissement(traduire(QStringLiteral("debug.ajout_produit_sans_traduction"),
                                           {{QStringLiteral("nom"), valeurs.nom}}),
                                  sourceEcrituresProduits);
        // The translations are completed before the road is chosen, as both creation calls take
        // the full list.
        const QList<ProduitLangue> langues = co_await _completerTraductionsProduit(valeurs.nom, valeurs.langues);
        const MethodeOperation methode = serviceMethodes->lireMethode(TypeOperation::ajouterProduit);
        std::optional<Produit> produit;
        qint64 nouvelId = -1;

        if (methodeApiEcrituresProduits(methode)) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            nouvelId = co_await api->ajouterProduit(nouveauProduitApi(valeurs, langues));
            // An answer of -1 is handled as a product created without its id being known. The
            // product is then looked for by reading its default category again, and the creation
            // fails if that finds nothing.
            if (nouvelId == -1) {
                _debug->avertissement(traduire(QStringLiteral("messages_debug.creation_api_succes_partiel")),
                                      sourceEcrituresProduits);
                std::exception_ptr echecRelecture;
                try {
                    // The second argument forces the read past the local store, which cannot hold
                    // a product the shop has only just created.
                    QList<Produit> relus = co_await obtenirProduits(
                        optionsRelectureCreation(), true, QVariant::fromValue<qint64>(valeurs.idCategorieDefaut));
                    if (relus.isEmpty())
                        throw ErreurSimple(traduire(QStringLiteral("messages_debug.produit_non_trouve_apres_sync"),
                                                    {{QStringLiteral("nom"), valeurs.nom}}));
                    // Sorted by descending id, so the first one is the highest: ids 12, 45 and 31
                    // give 45, which is taken as the created product. Its id replaces the -1 for
                    // the stock write that follows.
                    std::sort(relus.begin(), relus.end(),
                              [](const Produit& a, const Produit& b) { return a.idProduit > b.idProduit; });
                    produit = relus.first();
                    nouvelId = produit->idProduit;
                    _debug->succes(traduire(QStringLiteral("messages_debug.produit_recupere_apres_sync"),
                                            {{QStringLiteral("nom"), produit->nom}}),
                                   sourceEcrituresProduits);
                } catch (...) {
                    echecRelecture = std::current_exception();
                }
                // The cause of the failed lookup goes to the log, and a more general "creation
                // incomplete" error replaces it for the caller. That error is thrown inside the
                // outer try block, so it is logged in turn before it leaves the method.
                if (echecRelecture) {
                    const QString texte = texteErreur(echecRelecture);
                    _debug->erreur(traduire(QStringLiteral("messages_debug.echec_synchronisation_apres_creation"),
                                            {{QStringLiteral("erreur"), texte}}),
                                   sourceEcrituresProduits, std::nullopt, texte);
                    throw ErreurSimple(traduire(QStringLiteral("messages_debug.creation_api_incomplete"),
                                                {{QStringLiteral("nom"), valeurs.nom}}));
                }
            } else {
                _debug->succes(traduire(QStringLiteral("messages_debug.creation_api_terminee_succes"),
                                        {{QStringLiteral("id"), nouvelId}}),
                               sourceEcrituresProduits);
                // The product exists in the shop by now. If it cannot be read back the method
                // still fails, so an exception from here does not mean that nothing was created.
                produit = co_await api->recupererProduitParIdAPI(nouvelId);
                if (!produit)
                    throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_cree_api_introuvable"),
                                                {{QStringLiteral("id"), nouvelId}}));
            }
            // The creation request carried no quantity, so one other than 0 is sent on its own.
            // The product is set at this point: each path above that did not obtain one has
            // thrown.
            if (valeurs.stock != 0) {
                std::exception_ptr echecStock;
                try {
                    co_await api->modifierStockProduit(nouvelId, valeurs.stock);
                    produit->stock = valeurs.stock;
                } catch (...) {
                    echecStock = std::current_exception();
                }
                // A refused quantity does not fail the creation. The product goes on to the local
                // save with the stock that was read back, since its stock field is changed only
                // after the shop has accepted the new one.
                if (echecStock)
                    _debug->avertissement(traduire(QStringLiteral("messages_debug.stock_initial_non_applique"),
                                                   {{QStringLiteral("erreur"), texteErreur(echecStock)}}),
                                          sourceEcrituresProduits);
            }
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            nouvelId = co_await bdd->ajouterProduit(nouveauProduitMysql(valeurs, langues));
            _debug->succes(traduire(QStringLiteral("messages_debug.creation_mysql_terminee_succes"),
                                    {{QStringLiteral("id"), nouvelId}}),
                           sourceEcrituresProduits);
            // Nothing is checked here: a product that cannot be read back is caught by the common
            // test further down, after the shop associations are made.
            produit = co_await bdd->recupererProduitParIdBDD(nouvelId, optionsRelectureCreation());
            const std::optional<int> selectionnee = co_await serviceConfiguration->lireIdBoutiqueSelectionnee();
            // The product is spread over the shops only when the caller named none and no single
            // shop is selected (no selection, or 0). With shops 1, 2 and 3,
            // associerProduitABoutiques receives 2 and 3, and the message counts 3, shop 1
            // included.
            if (!valeurs.shopIds && selectionnee.value_or(0) == 0) {
                const QList<Boutique> boutiques = co_await serviceConfiguration->obtenirBoutiques();
                QList<qint64> autres;
                for (const Boutique& b : boutiques) {
                    if (b.idShop != 1)
                        autres.append(b.idShop);
                }
                if (!autres.isEmpty()) {
                    co_await bdd->associerProduitABoutiques(nouvelId, autres, valeurs.active, valeurs.disponibleCommande,
                                                            valeurs.enLigne, valeurs.prix, valeurs.prixAchat,
                                                            valeurs.idCategorieDefaut,
                                                            Produit::visibiliteOuDrapeau(valeurs.visibility,
                                                                                         valeurs.visibleCatalogue),
                                                            valeurs.stock, valeurs.idTaxRulesGroup);
                    _debug->succes(traduire(QStringLiteral("messages_debug.produit_associe_boutiques_mysql"),
                                            {{QStringLiteral("nombre"), static_cast<qint64>(autres.size() + 1)}}),
                                   sourceEcrituresProduits);
                }
            }
        }

        // Only the database road can arrive here without a product, as the web-service road has
        // already thrown in that case.
        if (!produit)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.impossible_recuperer_produit_cree"),
                                        {{QStringLiteral("id"), nouvelId}}));

        const std::optional<int> selectionnee = co_await serviceConfiguration->lireIdBoutiqueSelectionnee();
        // The shop the local texts are saved under: the first of the named shops, else the
        // selected one, else 1. Shop ids 3 and 4 give 3; no ids with shop 2 selected give 2; no
        // ids and a selection of 0 give 1.
        qint64 boutiqueLocale = 1;
        if (valeurs.shopIds && !valeurs.shopIds->isEmpty())
            boutiqueLocale = valeurs.shopIds->first();
        else if (selectionnee.value_or(0) >= 1)
            boutiqueLocale = *selectionnee;
        const QList<Produit> aSauver{*produit};
        co_await workerLocal->sauvegarderProduits(aSauver, boutiqueLocale);

        // The product-to-shop rows cover the named shops or, with no shop selected, all those
        // _idsBoutiques gives. With a single shop selected and none named the list stays empty and
        // no row is built.
        QList<qint64> boutiquesLignes;
        if (valeurs.shopIds && !valeurs.shopIds->isEmpty())
            boutiquesLignes = *valeurs.shopIds;
        else if (selectionnee.value_or(0) == 0)
            boutiquesLignes = co_await _idsBoutiques();
        QList<Ligne> lignes;
        for (const qint64 shop : std::as_const(boutiquesLignes))
            lignes.append(ligneProductShopCreation(valeurs, produit->idProduit, shop));
        // Done after the product itself is saved, with the id read back from the shop.
        co_await workerLocal->synchroniserProductShop(lignes);

        _debug->succes(traduire(QStringLiteral("messages_debug.entite_ajoutee_succes_id"),
                                {{QStringLiteral("entite"), QStringLiteral("Produit")},
                                 {QStringLiteral("nom"), valeurs.nom},
                                 {QStringLiteral("id"), produit->idProduit}}),
                       sourceEcrituresProduits);
        co_return *produit;
    } catch (...) {
        echec = std::current_exception();
    }
    // Reached by failure alone, the success path having returned above. A failure of the local
    // save also ends here, and nothing on this path takes the product out of the shop again.
    const QString texte = texteErreur(echec);
    _debug->erreur(traduire(QStringLiteral("erreurs.erreur_ajout_produit"), {{QStringLiteral("details"), texte}}),
                   sourceEcrituresProduits, std::nullopt, texte);
    std::rethrow_exception(echec);
}

// --- Deletion ---

QCoro::Task<> ServiceProduits::supprimerProduits(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                                 HelperService::RappelSuppression parId)
{
    // An empty list ends here with a warning, before a worker is asked for or the shop is
    // contacted.
    if (ids.isEmpty()) {
        _debug->avertissement(traduire(QStringLiteral("debug.service_liste_ids_vide")), sourceEcrituresProduits);
        co_return;
    }
    // The closures below hold their own share of the local worker, so they do not need this
    // service to reach it.
    const std::shared_ptr<WorkerProduitSqlite> local = workerLocal;
    const HelperService::SuppressionIds suppressionLocale = [local](QList<qint64> liste) -> QCoro::Task<> {
        co_await local->supprimerProduits(liste);
    };
    // The shop deletes one product after the other: when it refuses one, the products it
    // deleted before leave the local store too, and the refused one stays.
    const auto distante = [local](std::function<QCoro::Task<>(QList<qint64>)> supprimer) {
        // Wraps a shop deletion so that it is called with one id at a time. Of ids 5, 8 and 9 with
        // 8 refused, 5 is removed from the local store, the error of 8 is passed on and 9 is never
        // sent. When the shop accepts them all, nothing is deleted locally here: suppressionLocale
        // is given to the helper for that.
        return HelperService::SuppressionIds([local, supprimer](QList<qint64> liste) -> QCoro::Task<> {
            QList<qint64> faits;
            std::exception_ptr echec;
            for (const qint64 id : liste) {
                try {
                    const QList<qint64> seul{id};
                    co_await supprimer(seul);
                    faits.append(id);
                } catch (...) {
                    // The exception is stored because C++ allows no co_await inside a catch
                    // handler, and the local deletion below has to be awaited.
                    echec = std::current_exception();
                }
                if (echec)
                    break;
            }
            // The local store is brought in line before the error is rethrown; in the other order
            // the products already gone from the shop would stay in the local list.
            if (echec) {
                if (!faits.isEmpty())
                    co_await local->supprimerProduits(faits);
                std::rethrow_exception(echec);
            }
        });
    };
    const HelperService::SuppressionIds parApi = distante([this](QList<qint64> liste) -> QCoro::Task<> {
        // The group is settled before the deletion is sent, so shops in several groups stop it
        // with the shop untouched. As the wrapper passes one id at a time, this runs again for
        // each product.
        const std::optional<qint64> groupe = co_await _groupeBoutiquesSuppression();
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        co_await api->supprimerProduits(liste, groupe);
    });
    const HelperService::SuppressionIds parBdd = distante([this](QList<qint64> liste) -> QCoro::Task<> {
        const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
        co_await bdd->supprimerProduits(liste);
    });
    // The lambdas above are coroutines that reach their captures through the closure objects.
    // Awaiting here keeps this frame, and those objects with it, alive until the deletion has
    // ended; handing the task back without awaiting it would leave them dangling.
    co_await HelperService::supprimerEntites(ids, parId, suppressionLocale, parApi, parBdd, TypeOperation::supprimerProduit,
                                             annulation);
}

QCoro::Task<std::optional<qint64>> ServiceProduits::_groupeBoutiquesSuppression()
{
    const QList<Boutique> boutiques = co_await serviceConfiguration->obtenirBoutiques();
    QList<qint64> groupes;
    for (const Boutique& b : boutiques) {
        // A group below 1 is one the shop list did not give.
        if (b.idShopGroup >= 1 && !groupes.contains(b.idShopGroup))
            groupes.append(b.idShopGroup);
    }
    // Shops in groups 1, 1 and 2 fail here with "1, 2" in the message. Groups 1 and 1 give 1, and
    // groups that are all 0 give none.
    if (groupes.size() > 1) {
        QStringList textes;
        for (const qint64 g : std::as_const(groupes))
            textes.append(QString::number(g));
        throw ErreurSimple(traduire(QStringLiteral("erreurs.suppression_boutiques_plusieurs_groupes"),
                                    {{QStringLiteral("groupes"), textes.join(QStringLiteral(", "))}}));
    }
    co_return groupes.isEmpty() ? std::nullopt : std::optional<qint64>(groupes.first());
}

// --- Combinations ---

QCoro::Task<std::optional<Produit>> ServiceProduits::_relireProduitDistant(std::shared_ptr<WorkerProduitApi> api,
                                                                          std::shared_ptr<WorkerProduitMysql> bdd,
                                                                          qint64 idProduit)
{
    // The worker that is set decides the road. The database worker is used without a test when the
    // other is null, so a caller must give one of the two.
    if (api) {
        const std::optional<Produit> lu = co_await api->recupererProduitParIdAPI(idProduit);
        co_return lu;
    }
    const std::optional<Produit> lu = co_await bdd->recupererProduitParIdBDD(idProduit, optionsRelectureDeclinaisons());
    co_return lu;
}

QCoro::Task<> ServiceProduits::_remplacerDeclinaisonsLocales(qint64 idProduit, std::optional<Produit> distant,
                                                              DateHeure debutLecture)
{
    // When the shop gave nothing back, the local row stays exactly as it is: the shop write has
    // already been made, and no error is raised.
    if (!distant)
        co_return;
    // The local row as it is now, not as it was before the shop was asked: a change recorded
    // meanwhile stays on it.
    const std::optional<Produit> local = co_await workerLocal->lireProduitParId(idProduit);
    // Without a local row, the whole product read from the shop is saved instead.
    Produit aSauver = local.value_or(*distant);
    // The list is replaced, not merged: a combination the shop no longer returns disappears
    // locally, and a new one arrives with the id the shop gave it.
    aSauver.declinaisons = distant->declinaisons;
    co_await _sauvegarderLuDeLaBoutique(std::move(aSauver), debutLecture);
}

QCoro::Task<> ServiceProduits::ajouterDeclinaison(QList<AttributProduit> attributs, qint64 idProduit)
{
    // The product itself is thrown away; the call serves as a check and comes before the shop is
    // written.
    static_cast<void>(co_await _exigerProduit(idProduit));
    std::shared_ptr<WorkerProduitApi> api;
    std::shared_ptr<WorkerProduitMysql> bdd;
    if (_parApi()) {
        api = co_await _obtenirWorkerApi();
        co_await api->ajouterDeclinaisonAPI(attributs, idProduit);
    } else {
        bdd = co_await _obtenirWorkerMysql();
        co_await bdd->ajouterDeclinaisonBDD(attributs, idProduit);
    }
    // Created after the shop write and before the read-back, so that its start time covers any
    // change sent while the shop is being read. It must stay a named variable: the read counts as
    // registered for as long as the object lives, here until the local save is done.
    const ReapplicationModifications::Lecture lecture(TypeEntite::produit);
    const std::optional<Produit> distant = co_await _relireProduitDistant(api, bdd, idProduit);
    co_await _remplacerDeclinaisonsLocales(idProduit, distant, lecture.debut());
}

QCoro::Task<> ServiceProduits::supprimerDeclinaison(qint64 idDeclinaison, qint64 idProduit)
{
    static_cast<void>(co_await _exigerProduit(idProduit));
    std::shared_ptr<WorkerProduitApi> api;
    std::shared_ptr<WorkerProduitMysql> bdd;
    if (_parApi()) {
        // Settled before anything is sent, so shops in several groups stop the deletion with the
        // combination still in place. The database road names no group.
        const std::optional<qint64> groupe = co_await _groupeBoutiquesSuppression();
        api = co_await _obtenirWorkerApi();
        // The web service reports a refusal as false rather than by an exception. It is turned
        // into an error here, ahead of the read-back, which leaves the local copy untouched.
        const bool supprimee = co_await api->supprimerDeclinaisonAPI(idDeclinaison, groupe);
        // A refusal of the shop is no deletion: the local combination stays.
        if (!supprimee)
            throw ErreurSimple(traduire(QStringLiteral("erreurs.suppression_declinaison_refusee"),
                                        {{QStringLiteral("id"), idDeclinaison}}));
    } else {
        bdd = co_await _obtenirWorkerMysql();
        co_await bdd->supprimerDeclinaisonBDD(idDeclinaison);
    }
    // From here on the steps are those of ajouterDeclinaison: the read is registered first, then
    // the shop is read and the local combinations are replaced.
    const ReapplicationModifications::Lecture lecture(TypeEntite::produit);
    const std::optional<Produit> distant = co_await _relireProduitDistant(api, bdd, idProduit);
    co_await _remplacerDeclinaisonsLocales(idProduit, distant, lecture.debut());
}

QCoro::Task<> ServiceProduits::definirDeclinaisonParDefaut(std::optional<qint64> idAncienne, qint64 idNouvelle,
                                                           qint64 idProduit)
{
    // This copy is taken before the shop is written. Its combinations are used further down to
    // find the previous default when the caller does not name it.
    const Produit local = co_await _exigerProduit(idProduit);
    if (_parApi()) {
        const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
        co_await api->definirDeclinaisonParDefaut(idAncienne, idNouvelle);
    } else {
        const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
        // The database road is given the product instead of the previous default, so idAncienne
        // matters only to the web service and to the local update below.
        co_await bdd->definirDeclinaisonParDefaut(idNouvelle, idProduit);
    }
    const QString colonne = QStringLiteral("default_on");
    // Without a named previous default, each combination flagged locally, other than the new one,
    // is cleared: with 4 flagged and 6 chosen, 4 gets 0 and 6 gets 1. A named one is cleared
    // without looking at its local flag.
    if (!idAncienne) {
        for (const DeclinaisonProduit& d : local.declinaisons) {
            if (d.idDeclinaison != idNouvelle && d.estParDefaut)
                co_await workerLocal->modifierChampDeclinaison(d.idDeclinaison, colonne, QVariant(0));
        }
    } else {
        co_await workerLocal->modifierChampDeclinaison(*idAncienne, colonne, QVariant(0));
    }
    // Set last on purpose: if the previous and the new default are the same combination, the 0
    // written above is replaced by 1. In the reverse order that combination would end up without
    // its flag.
    co_await workerLocal->modifierChampDeclinaison(idNouvelle, colonne, QVariant(1));
}

// --- Import ---

QCoro::Task<std::optional<QString>> ServiceProduits::modifierProduitImport(
    std::optional<Ligne> valeurs, std::optional<QList<ProduitLangue>> traductions, Produit produit)
{
    // The product as it should be once everything is accepted. The one passed in is kept
    // unchanged, as the starting point of what the shop has really taken.
    Produit maj = valeurs ? appliquerValeursImport(produit, *valeurs) : produit;
    // A list that is not empty replaces all the translations of the product; an empty or absent
    // one leaves those it has.
    if (traductions && !traductions->isEmpty())
        maj.langues = *traductions;
    const bool parApi = _parApi();

    // The database road writes one field at a time under the names its update knows; a name it
    // does not know fails here, before anything is written.
    struct ChampBdd {
        // The import key, kept beside the worker's name because the accepted value is applied to
        // the local copy under this key, and because the quantity is recognised by it.
        QString cle;
        QString champ;
        QString texte;
    };
    // Filled completely before the first write. On the web-service road it stays empty, as the
    // product goes there as a whole.
    QList<ChampBdd> champs;
    if (!parApi && valeurs) {
        for (const auto& [cle, valeur] : *valeurs) {
            if (!presenteImport(valeur))
                continue;
            const QString texte = texteValeurImport(valeur);
            // An empty text is not sent, so on this road an import cannot clear a field.
            if (texte.isEmpty())
                continue;
            const QString champ = champBddImport(cle);
            if (!champAccepteBddImport(champ))
                throw ValidationException(traduire(QStringLiteral("erreurs.champ_import_inconnu"),
                                                   {{QStringLiteral("champ"), cle}}),
                                          cle);
            champs.append({cle, champ, texte});
        }
    }

    // The local copy takes only what the shop accepted: after a refusal it is still what the
    // shop holds, and the page reloads from it.
    Produit accepte = produit;
    // Records that the shop took at least one value, so that a run cut short half-way still saves
    // the part it wrote and a run refused from the start saves nothing.
    bool accepteModifie = false;
    std::exception_ptr echec;
    // Holds the error text of a refused quantity, the one refusal that is returned instead of
    // thrown.
    std::optional<QString> quantiteRefusee;
    try {
        if (parApi) {
            const std::shared_ptr<WorkerProduitApi> api = co_await _obtenirWorkerApi();
            co_await api->modifierProduit(maj, traductions);
            accepte = maj;
            // The update just made does not cover the quantity, so the old one is put back until
            // the stock write succeeds. With 5 stored and 12 imported, the copy holds 5 here and
            // 12 after modifierStockProduit; if that is refused, it stays at 5 and the error text
            // is returned.
            accepte.stock = produit.stock;
            accepteModifie = true;
            // The product's document holds no quantity: the shop keeps it on the stock row.
            const std::optional<QVariant> quantite = valeurs ? valeurs->chercher(QStringLiteral("stock")) : std::nullopt;
            if (quantite && presenteImport(*quantite)) {
                try {
                    co_await api->modifierStockProduit(maj.idProduit, maj.stock);
                    accepte.stock = maj.stock;
                } catch (...) {
                    // The handler awaits nothing, so the text can be taken on the spot. The
                    // failure stops here and the product's other values are still saved.
                    quantiteRefusee = texteErreur(std::current_exception());
                }
            }
        } else {
            const std::shared_ptr<WorkerProduitMysql> bdd = co_await _obtenirWorkerMysql();
            // The fields are written one by one in import order, without a transaction around them
            // here. If the second of three is refused, the first stays written in the shop and the
            // third is not sent.
            for (const ChampBdd& c : std::as_const(champs)) {
                try {
                    co_await bdd->modifierProduitParChamp(maj.idProduit, c.champ, c.texte);
                } catch (...) {
                    // A refused quantity leaves the other fields to write; any other refusal ends
                    // the row.
                    if (c.cle != QLatin1String("stock"))
                        throw;
                    quantiteRefusee = texteErreur(std::current_exception());
                    // Skips the lines below, so the local copy keeps its former quantity.
                    continue;
                }
                // A row with this one key, holding the import value as it was given rather than
                // its text form, so the copy gets the same reading of it as the product prepared
                // at the start.
                Ligne ecrite;
                ecrite.inserer(c.cle, valeurs->valeur(c.cle));
                accepte = appliquerValeursImport(accepte, ecrite);
                accepteModifie = true;
            }
            if (traductions) {
                using Texte = QString ProduitLangue::*;
                // Pairs the worker's field name with the member that holds the text. A further
                // text is imported by adding a pair here, provided the worker accepts the name.
                const QList<std::pair<QString, Texte>> textes{{QStringLiteral("name"), &ProduitLangue::nom},
                                                              {QStringLiteral("description"), &ProduitLangue::description},
                                                              {QStringLiteral("description_short"), &ProduitLangue::descriptionCourte},
                                                              {QStringLiteral("meta_title"), &ProduitLangue::metaTitre},
                                                              {QStringLiteral("meta_description"), &ProduitLangue::metaDescription},
                                                              {QStringLiteral("meta_keywords"), &ProduitLangue::metaMotsCles},
                                                              {QStringLiteral("link_rewrite"), &ProduitLangue::urlReecrite}};
                for (const ProduitLangue& t : std::as_const(*traductions)) {
                    for (const auto& [champ, membre] : textes) {
                        // Every language's texts go, changed or not: a language the shop has no
                        // row for only warns.
                        if ((t.*membre).isEmpty())
                            continue;
                        co_await bdd->modifierProduitParChamp(maj.idProduit, champ, t.*membre, t.idLangue, std::nullopt,
                                                              LigneLangueMysql::facultative);
                        // The copy follows text by text: when a later write fails, it holds the
                        // texts accepted before it and keeps the former ones for the rest.
                        auto langue = std::find_if(accepte.langues.begin(), accepte.langues.end(),
                                                   [&t](const ProduitLangue& l) { return l.idLangue == t.idLangue; });
                        // A language the product did not have gets its row with the first text
                        // written for it, so a translation whose texts are all empty adds none.
                        if (langue == accepte.langues.end()) {
                            ProduitLangue nouvelle;
                            nouvelle.idProduit = maj.idProduit;
                            nouvelle.idLangue = t.idLangue;
                            accepte.langues.append(nouvelle);
                            // Appending can move the list's storage and make earlier iterators
                            // invalid, so the position is taken afresh from the end.
                            langue = std::prev(accepte.langues.end());
                        }
                        (*langue).*membre = t.*membre;
                        accepteModifie = true;
                    }
                }
            }
        }
    } catch (...) {
        // Stored rather than handled here, because the local save below must be awaited and
        // co_await is not allowed inside a catch handler.
        echec = std::current_exception();
    }
    // Runs after a failure too, and before it is rethrown: the fields the shop accepted are in the
    // shop for good, and the local store would otherwise keep showing the old ones.
    if (accepteModifie) {
        const QList<Produit> aSauver{accepte};
        co_await workerLocal->sauvegarderProduits(aSauver, 1);
    }
    if (echec)
        std::rethrow_exception(echec);
    // None means that the quantity was accepted or that there was none to write; a text means that
    // the other values went through without it.
    co_return quantiteRefusee;
}
