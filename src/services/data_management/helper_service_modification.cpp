// The shared halves of a journalled field change: the local write, the journal entry and the
// queue's pass; the records and entities rebuilt with one field changed.
#include "services/data_management/helper_service.h"

#include "entites/categorie.h"
#include "entites/fournisseur.h"
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"
#include "entites/lecture_valeurs.h"
#include "entites/marque.h"
#include "entites/produit.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_journal.h"

#include <QSet>

// True for the two methods api and apiSeul, false for every other value. An exception from
// lireMethode goes straight to the caller here, whereas destinationJournal absorbs it and carries
// on with no method.
bool HelperService::methodeParApi(const std::shared_ptr<GestionnaireConfigurationMethodes>& methodes,
                                  TypeOperation operation)
{
    const MethodeOperation methode = methodes->lireMethode(operation);
    return methode == MethodeOperation::api || methode == MethodeOperation::apiSeul;
}

// Gathers what a journal entry needs besides the change itself: the server name, the method and
// the user. The current server is mandatory. Without one the coroutine throws ErreurSimple, and
// because modifierAvecSynchronisation awaits it first, nothing has been written locally at that
// point.
QCoro::Task<HelperService::DestinationJournal> HelperService::destinationJournal(TypeOperation operation)
{
    const std::optional<Serveur> actuel = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
    if (!actuel)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.modification_sans_serveur_actuel")));
    // The initialiser is positional, so it depends on the order of the fields in
    // DestinationJournal. The method starts out as nullopt and stays so if the lookup below
    // throws. The user is a translated label, so the text recorded follows the translation in
    // force at the time of the change.
    DestinationJournal destination{actuel->nom, std::nullopt,
                                   traduire(QStringLiteral("messages_debug.utilisateur_local_defaut"))};
    try {
        destination.methode = obtenirInstance<GestionnaireConfigurationMethodes>()->lireMethode(operation);
    } catch (...) {
        // Without the method table the entry simply records none.
    }
    co_return destination;
}

// Runs in three ordered steps: resolve the destination, write and journal the change, then ask for
// a queue pass. The strings and optionals are taken by value because a coroutine can outlive the
// caller's full expression; reference parameters could dangle after the first suspension. The
// result only says whether a connection was available, not that the change reached the server:
// false still means the change is written and journalled.
QCoro::Task<bool> HelperService::modifierAvecSynchronisation(QString champ, qint64 idEntite, EcritureLocale ecritureLocale,
                                                             QString nomEntite, QString nouvelleValeur,
                                                             TypeEntite typeEntite, TypeOperation operation,
                                                             std::optional<QString> ancienneValeur,
                                                             std::optional<qint64> idLangue,
                                                             std::optional<qint64> parametresSupplementaires,
                                                             std::optional<BoutiqueJournal> boutique)
{
    const DestinationJournal destination = co_await destinationJournal(operation);
    // The extra parameter counts as a declinaison id for products only. With the value 7, a
    // produit is journalled with declinaison 7, while any other entity type is journalled with
    // none and the 7 is dropped.
    const std::optional<qint64> idDeclinaison =
        typeEntite == TypeEntite::produit ? parametresSupplementaires : std::nullopt;
    // The local write and its entry in one transaction: a change written here is never left
    // without the entry that sends it.
    co_await obtenirInstance<ServiceJournal>()->enregistrerModification(
        typeEntite, idEntite, nomEntite, champ, ancienneValeur, nouvelleValeur, idLangue, idDeclinaison,
        destination.methode, destination.serveur, destination.utilisateur, ecritureLocale, boutique);

    // Must come after the awaited write above, so that the entry already exists when the queue is
    // refreshed.
    co_return co_await demanderPasseQueue();
}

// Can also be awaited by itself, since it takes no change and works on whatever the queue holds.
// Without a connection it leaves the queue untouched and returns false.
QCoro::Task<bool> HelperService::demanderPasseQueue()
{
    const bool connecte = co_await obtenirInstance<GestionnaireServeurs>()->assurerConnexion();
    if (connecte) {
        try {
            const auto queue = obtenirInstance<GestionnaireQueueModifications>();
            // The refresh is awaited so that it has finished before the pass starts. The pass
            // itself is not awaited, so its outcome is not known here.
            co_await queue->actualiser();
            queue->traiterModificationsEnAttenteMaintenant();
        } catch (...) {
            // The changes are journalled: the periodic pass sends them.
        }
    }
    // Still true when the refresh or the start of the pass threw, because the flag reflects the
    // connection alone.
    co_return connecte;
}

// Exact, case-sensitive lookup. Several fields are listed under both a camelCase and a snake_case
// spelling, such as metaTitre and meta_title, so a new field needs an entry for each spelling its
// callers use. A name that is not listed, such as nom, gives false.
bool HelperService::estChampTraduisible(const QString& champ)
{
    static const QSet<QString> champs{
        QStringLiteral("description"),  QStringLiteral("descriptionCourte"), QStringLiteral("short_description"),
        QStringLiteral("metaTitre"),    QStringLiteral("meta_title"),        QStringLiteral("metaDescription"),
        QStringLiteral("meta_description"), QStringLiteral("metaMotsCles"),  QStringLiteral("meta_keywords"),
        QStringLiteral("nomCaracteristique"), QStringLiteral("name"),        QStringLiteral("public_name")};
    return champs.contains(champ);
}

// Translates a journalled field name into a property name: group_type gives typeGroupe. A name
// missing from the table comes back unchanged, so an unknown field is not reported as an error.
QString HelperService::proprieteModifiee(const QString& champ)
{
    static const QHash<QString, QString> proprietes{
        {QStringLiteral("nom"), QStringLiteral("nom")},
        {QStringLiteral("active"), QStringLiteral("active")},
        {QStringLiteral("is_color_group"), QStringLiteral("estGroupeCouleur")},
        {QStringLiteral("group_type"), QStringLiteral("typeGroupe")},
        {QStringLiteral("custom"), QStringLiteral("estPersonnalisee")},
        {QStringLiteral("position"), QStringLiteral("position")}};
    return proprietes.value(champ, champ);
}

// Delegates to the shared text-to-boolean rule, so that flags in a change are not interpreted by a
// second rule kept here.
bool HelperService::lireDrapeauModification(const QString& valeur)
{
    return lecture::estTexteVrai(valeur);
}

// Like the other overloads, works on a copy and leaves the argument intact. An unknown field
// yields an equal copy with no error, and an empty value is stored as is, which clears the text.
// Only snake_case names match here: meta_title changes the title, metaTitre changes nothing.
ProduitLangue HelperService::traductionModifiee(const ProduitLangue& t, const QString& champ, const QString& valeur)
{
    ProduitLangue r = t;
    if (champ == QLatin1String("name"))
        r.nom = valeur;
    else if (champ == QLatin1String("description_short"))
        r.descriptionCourte = valeur;
    else if (champ == QLatin1String("description"))
        r.description = valeur;
    else if (champ == QLatin1String("link_rewrite"))
        r.urlReecrite = valeur;
    else if (champ == QLatin1String("meta_title"))
        r.metaTitre = valeur;
    else if (champ == QLatin1String("meta_description"))
        r.metaDescription = valeur;
    else if (champ == QLatin1String("meta_keywords"))
        r.metaMotsCles = valeur;
    else if (champ == QLatin1String("available_now"))
        r.texteDisponible = valeur;
    return r;
}

// Unlike the product overload, accepts both spellings of the compound names. The short description
// is short_description or descriptionCourte here, not the description_short used for products.
MarqueLangue HelperService::traductionModifiee(const MarqueLangue& t, const QString& champ, const QString& valeur)
{
    MarqueLangue r = t;
    if (champ == QLatin1String("description"))
        r.description = valeur;
    else if (champ == QLatin1String("short_description") || champ == QLatin1String("descriptionCourte"))
        r.descriptionCourte = valeur;
    else if (champ == QLatin1String("meta_title") || champ == QLatin1String("metaTitre"))
        r.metaTitre = valeur;
    else if (champ == QLatin1String("meta_keywords") || champ == QLatin1String("metaMotsCles"))
        r.metaMotsCles = valeur;
    else if (champ == QLatin1String("meta_description") || champ == QLatin1String("metaDescription"))
        r.metaDescription = valeur;
    return r;
}

// Takes the same double spellings as the brand overload but has no short description, so
// short_description returns the copy unchanged.
FournisseurLangue HelperService::traductionModifiee(const FournisseurLangue& t, const QString& champ,
                                                    const QString& valeur)
{
    FournisseurLangue r = t;
    if (champ == QLatin1String("description"))
        r.description = valeur;
    else if (champ == QLatin1String("meta_title") || champ == QLatin1String("metaTitre"))
        r.metaTitre = valeur;
    else if (champ == QLatin1String("meta_keywords") || champ == QLatin1String("metaMotsCles"))
        r.metaMotsCles = valeur;
    else if (champ == QLatin1String("meta_description") || champ == QLatin1String("metaDescription"))
        r.metaDescription = valeur;
    return r;
}

CategorieLang HelperService::traductionModifiee(const CategorieLang& t, const QString& champ, const QString& valeur)
{
    CategorieLang r = t;
    // Set before the field is examined, so it applies even when no field matches: a translation
    // with idShop 3 and an unknown field comes back with idShop 1 and its texts intact.
    r.idShop = 1;
    if (champ == QLatin1String("name"))
        r.nom = valeur;
    else if (champ == QLatin1String("description"))
        r.description = valeur;
    else if (champ == QLatin1String("link_rewrite"))
        r.urlReecrite = valeur;
    else if (champ == QLatin1String("meta_title"))
        r.metaTitre = valeur;
    else if (champ == QLatin1String("meta_description"))
        r.metaDescription = valeur;
    else if (champ == QLatin1String("meta_keywords"))
        r.metaMotsCles = valeur;
    return r;
}

// A single field can change, so any name other than name returns a plain copy at once.
CaracteristiqueLangue HelperService::traductionModifiee(const CaracteristiqueLangue& t, const QString& champ,
                                                        const QString& valeur)
{
    if (champ != QLatin1String("name"))
        return t;
    CaracteristiqueLangue r = t;
    r.nom = valeur;
    return r;
}

// The text of a characteristic value is addressed as value; name leaves it unchanged.
ValeurCaracteristiqueLangue HelperService::traductionModifiee(const ValeurCaracteristiqueLangue& t,
                                                              const QString& champ, const QString& valeur)
{
    if (champ != QLatin1String("value"))
        return t;
    ValeurCaracteristiqueLangue r = t;
    r.valeur = valeur;
    return r;
}

// Here the field is name, unlike the characteristic value above, although both overloads handle a
// value's translation. The two keys are not interchangeable.
ValeurAttributLangue HelperService::traductionModifiee(const ValeurAttributLangue& t, const QString& champ,
                                                       const QString& valeur)
{
    if (champ != QLatin1String("name"))
        return t;
    ValeurAttributLangue r = t;
    r.nom = valeur;
    return r;
}

// The two names are independent: changing name leaves nomPublic as it was, and public_name leaves
// nom as it was.
AttributGroupeLangue HelperService::traductionModifiee(const AttributGroupeLangue& t, const QString& champ,
                                                       const QString& valeur)
{
    AttributGroupeLangue r = t;
    if (champ == QLatin1String("name"))
        r.nom = valeur;
    else if (champ == QLatin1String("public_name"))
        r.nomPublic = valeur;
    return r;
}
