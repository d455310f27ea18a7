/*
 * Reads the loose cells of import rows into typed optionals, and writes brand and supplier rows
 * through their services. Both kinds of row take the same path: the cells are read, the name is
 * checked, an update row's id is looked up, and then either the differences are merged into the
 * stored entity or a new one is created. The readers, the image step and the extraction of error
 * texts also serve the category and combination rows. A failure while a row is processed becomes a
 * failed result for that row. A brand's image comes after the brand itself, since it needs its id.
 */
#include "services/utils/helper_import_entites.h"

#include "config/enumerations.h"
#include "entites/declinaison_produit.h"
#include "entites/fournisseur.h"
#include "entites/marque.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration_methodes.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/utils/images_import.h"
#include "services/utils/outils_import_lignes.h"
#include "services/utils/service_debug.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace OutilsImportLignes;

HelperImportEntites::HelperImportEntites(std::shared_ptr<ServiceDebug> debug)
    : _debug(std::move(debug)), _telechargement(std::make_unique<TelechargementImageImport>())
{
}

// Defined here, where the type held by _telechargement is complete, as its deletion requires.
HelperImportEntites::~HelperImportEntites() = default;

// --- Readers ---

std::optional<qint64> HelperImportEntites::_parseInt(const std::optional<QVariant>& valeur)
{
    // Both a missing cell and an invalid variant count as no value; the other readers below start
    // with the same test.
    if (!valeur || !valeur->isValid())
        return std::nullopt;
    switch (valeur->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return valeur->toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return static_cast<qint64>(valeur->toDouble()); // toward zero
    case QMetaType::QString: {
        bool ok = false;
        // Base 10 is explicit: "010" reads as 10, while "0x10", "12.5" and an empty text give no
        // value.
        const qint64 n = valeur->toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> HelperImportEntites::_parseDouble(const std::optional<QVariant>& valeur)
{
    if (!valeur || !valeur->isValid())
        return std::nullopt;
    switch (valeur->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return valeur->toDouble();
    case QMetaType::QString: {
        QString texte = valeur->toString().trimmed();
        // Accepts a decimal comma: "12,50" reads as 12.5. A text with both marks, such as
        // "1,234.5", becomes "1.234.5" and gives no value.
        texte.replace(u',', u'.');
        bool ok = false;
        const double d = texte.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> HelperImportEntites::_parseBool(const std::optional<QVariant>& valeur)
{
    if (!valeur || !valeur->isValid())
        return std::nullopt;
    switch (valeur->typeId()) {
    case QMetaType::Bool:
        return valeur->toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Only 1 is true; 0, 2 and -1 are all false.
        return valeur->toLongLong() == 1;
    case QMetaType::QString: {
        // A text always gives an answer: "non", an unknown word or an empty text is false, not "no
        // value". A caller's value_or(true) therefore applies to a missing cell, not to an empty
        // text.
        const QString t = valeur->toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("oui") ||
               t == QLatin1String("yes");
    }
    default:
        return std::nullopt;
    }
}

std::optional<DateHeure> HelperImportEntites::_parseDate(const std::optional<QVariant>& valeur)
{
    if (!valeur || !valeur->isValid())
        return std::nullopt;
    // Tested first and by meta type, as DateHeure is an application type without a constant in
    // QMetaType.
    if (valeur->metaType() == QMetaType::fromType<DateHeure>())
        return valeur->value<DateHeure>();
    if (valeur->typeId() == QMetaType::QDateTime) {
        const QDateTime dt = valeur->toDateTime();
        return dt.isValid() ? std::optional<DateHeure>(DateHeure::depuisQDateTime(dt)) : std::nullopt;
    }
    if (valeur->typeId() == QMetaType::QString) {
        const QString texte = valeur->toString().trimmed();
        // An empty text is no date; it is sorted out before the parser sees it.
        if (texte.isEmpty())
            return std::nullopt;
        return DateHeure::lire(texte);
    }
    return std::nullopt;
}

// A missing cell gives nullopt and a blank text gives an empty string. Callers that treat both
// alike add value_or(QString()).
std::optional<QString> HelperImportEntites::_texte(const std::optional<QVariant>& valeur)
{
    if (!valeur || !valeur->isValid())
        return std::nullopt;
    switch (valeur->typeId()) {
    case QMetaType::Bool:
        return valeur->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime:
        // Dates get the ISO 8601 form instead of QVariant's own conversion, whether they come as
        // QDateTime or as DateHeure.
        return DateHeure::depuisQDateTime(valeur->toDateTime()).versIso8601();
    default:
        if (valeur->metaType() == QMetaType::fromType<DateHeure>())
            return valeur->value<DateHeure>().versIso8601();
        // Numbers take their usual text form; a type that QVariant cannot convert gives an empty
        // string.
        return valeur->toString();
    }
}

// Compares the value ids without regard to order: {3, 7} equals {7, 3}. The names and the groups
// play no part.
bool HelperImportEntites::_memeCombinaison(const QList<AttributProduit>& a, const QList<AttributProduit>& b)
{
    if (a.size() != b.size())
        return false;
    QSet<qint64> idsA;
    QSet<qint64> idsB;
    for (const AttributProduit& attribut : a)
        idsA.insert(attribut.idAttribut);
    for (const AttributProduit& attribut : b)
        idsB.insert(attribut.idAttribut);
    // Checked on the sets as well as on the lists: {3, 3} and {3, 7} have equal lengths, but one
    // and two distinct ids. With equal set sizes, containing the other set means being equal to
    // it.
    return idsA.size() == idsB.size() && idsA.contains(idsB);
}

// --- Codes, phone numbers, error texts ---

std::optional<QString> ChampsNumeriques::validerChiffresUniquement(const std::optional<QString>& texte)
{
    // Null and empty pass through unchanged, so a caller can tell "nothing given" from "refused".
    if (!texte || texte->isEmpty())
        return texte;
    const QString nettoye = texte->trimmed();
    // The code stays a text, which keeps leading zeros: " 0123 " gives "0123" and "12A" gives
    // nullopt. The pattern also accepts no digit at all, so a text of spaces gives an empty
    // string.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]*$"));
    if (chiffres.match(nettoye).hasMatch())
        return nettoye;
    return std::nullopt;
}

// Returns the cleaned number and whether cleaning altered it. "+12 34" becomes "001234" with true,
// and "12" stays "12" with false.
std::pair<std::optional<QString>, bool> ChampsTelephone::nettoyerTelephone(const std::optional<QString>& texte)
{
    if (!texte || texte->isEmpty())
        return {texte, false};
    const QString coupe = texte->trimmed();
    QString resultat;
    for (const QChar c : coupe) {
        if ((c >= u'0' && c <= u'9') || c == u'+')
            resultat.append(c);
    }
    // Only a leading "+" stands for "00"; it must be replaced before the next step removes the
    // remaining ones.
    if (resultat.startsWith(u'+'))
        resultat.replace(0, 1, QStringLiteral("00"));
    resultat.remove(u'+');
    // Compared with the trimmed text, so spaces around the number do not count as an alteration.
    const bool change = resultat != coupe;
    // Nothing usable was left: "n/a" gives no number with true, and a text of spaces gives no
    // number with false.
    if (resultat.isEmpty())
        return {std::nullopt, change};
    return {resultat, change};
}

QString HelperErreurApi::extraireMessageErreur(const QString& texte)
{
    // Tried before the plain pattern, which would also match such a message but capture the CDATA
    // wrapper with it. The lazy group stops at the first closing mark, and the option lets a
    // message run over several lines.
    static const QRegularExpression cdata(QStringLiteral("<message><!\\[CDATA\\[(.*?)\\]\\]></message>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression simple(QStringLiteral("<message>(.*?)</message>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = cdata.match(texte); m.hasMatch())
        return m.captured(1).trimmed();
    if (const QRegularExpressionMatch m = simple.match(texte); m.hasMatch())
        return m.captured(1).trimmed();
    if (texte.contains(QLatin1String("ApiException"))) {
        // Keeps what follows the first colon: "ApiException(404): Not found" gives "Not found". A
        // colon at the very start or the very end is not used, and the text is then returned
        // whole.
        const qsizetype deuxPoints = texte.indexOf(u':');
        if (deuxPoints > 0 && deuxPoints < texte.size() - 1)
            return texte.mid(deuxPoints + 1).trimmed();
    }
    return texte;
}

QString HelperErreurApi::extraireMessageErreur(std::exception_ptr erreur)
{
    // The exception is first turned into a text, then goes through the same extraction as a raw
    // answer.
    return extraireMessageErreur(texteErreur(erreur));
}

// --- Images of brands and categories ---

QCoro::Task<QString> HelperImportEntites::_telechargerImageTemp(QString url)
{
    // The address is taken by value: a coroutine keeps its own copy in its frame, while a
    // reference could dangle once it is suspended.
    co_return co_await _telechargement->telecharger(url);
}

QCoro::Task<HelperImportEntites::ImageResolue> HelperImportEntites::_resoudreImage(QString entree,
                                                                                   std::optional<QString> dossier)
{
    if (estAdresseImage(entree)) {
        const QString chemin = co_await _telechargerImageTemp(entree);
        // The flag tells the caller that it now owns a temporary file and has to delete it.
        co_return ImageResolue{chemin, true};
    }
    const QString chemin = co_await ImagesImport::verifierFichier(ImagesImport::cheminFichier(entree, dossier));
    // A local file belongs to the user: the false flag keeps it from being deleted after the
    // upload.
    co_return ImageResolue{chemin, false};
}

// Returns a warning text, or nullopt when there was no image to send or the upload succeeded.
// Failures from finding, downloading or sending the image are not passed on as exceptions, since
// the entity has already been written when this runs.
QCoro::Task<std::optional<QString>> HelperImportEntites::_gererImageEntiteImport(qint64 id, DonneesImportLigne ligne,
                                                                                  TypeEntiteImage type)
{
    const QString url = _texte(ligne[QStringLiteral("imageUrl")]).value_or(QString());
    if (url.isEmpty())
        co_return std::nullopt;
    // Any type other than a brand is treated as a category, here and in the choice of service
    // below.
    const TypeOperation operation =
        type == TypeEntiteImage::marque ? TypeOperation::ajouterMarque : TypeOperation::ajouterCategorie;
    if (!methodeParApi(operation)) {
        const QString avertissement = traduire(QStringLiteral("import.image_api_seulement"));
        _debug->avertissement(avertissement, source);
        co_return avertissement;
    }
    // Declared outside the try block so that the temporary file is removed after a success as well
    // as after a failure.
    std::optional<QString> temporaire;
    std::optional<QString> avertissement;
    try {
        const ImageResolue image = co_await _resoudreImage(url, ligne.dossier);
        if (image.telechargee)
            temporaire = image.chemin;
        // Stays false when the entity can no longer be read by its id, which ends in the same
        // warning as a refused upload.
        bool envoyee = false;
        if (type == TypeEntiteImage::marque) {
            const std::shared_ptr<ServiceMarques> service = obtenirInstance<ServiceMarques>();
            const std::optional<Marque> marque = co_await service->lireMarqueParId(id);
            if (marque)
                envoyee = co_await service->uploaderImageMarque(*marque, image.chemin);
        } else {
            const std::shared_ptr<ServiceCategories> service = obtenirInstance<ServiceCategories>();
            const std::optional<Categorie> categorie = co_await service->lireCategorieParId(id);
            if (categorie)
                envoyee = co_await service->uploaderImageCategorie(*categorie, image.chemin);
        }
        if (envoyee)
            _debug->succes(traduire(QStringLiteral("import.image_uploadee"), {{QStringLiteral("id"), id}}), source);
        else
            avertissement = echecImage(url, traduire(QStringLiteral("import.envoi_image_echoue")));
    } catch (const ImageIntrouvable& introuvable) {
        // This exception already carries the text to show; the others are wrapped together with
        // the image's address.
        avertissement = introuvable.texte();
    } catch (...) {
        avertissement = echecImage(url, HelperErreurApi::extraireMessageErreur(std::current_exception()));
    }
    if (temporaire)
        QFile::remove(*temporaire);
    if (avertissement)
        _debug->avertissement(*avertissement, source);
    co_return avertissement;
}

// --- Brands ---

namespace {

// The texts of each language the entity has, an imported non-empty text replacing the stored
// one; then the languages it lacks that the row gives some text for. True when anything differs.
template <typename L>
bool fusionnerLangues(const QList<L>& existantes, const QList<L>& traductions, qint64 L::*id, qint64 valeurId,
                      std::initializer_list<std::optional<QString> L::*> champs, QList<L>& langues)
{
    // The pointers to members let brands and suppliers share this code: one names the id field,
    // the list names the texts to merge. The merged records are appended to `langues`, which the
    // callers pass in empty.
    bool change = false;
    QSet<qint64> connues;
    for (const L& existante : existantes) {
        connues.insert(existante.idLangue);
        // Stays blank when the row says nothing about this language, so the merge falls back on
        // the stored texts.
        L importee;
        for (const L& t : traductions) {
            if (t.idLangue == existante.idLangue) {
                importee = t;
                break;
            }
        }
        // A fresh record: only the id, the language and the listed texts are filled in, so a text
        // field to be kept has to be in the callers' lists.
        L fusion;
        fusion.*id = valeurId;
        fusion.idLangue = existante.idLangue;
        for (const auto champ : champs) {
            fusion.*champ = fusionner(importee.*champ, existante.*champ);
            // A missing stored text counts as an empty one, so going from null to "" is not a
            // change. The dereference relies on fusionner returning a filled optional.
            change = change || *(fusion.*champ) != (existante.*champ).value_or(QString());
        }
        // Unchanged languages are added too: once something differs, the service receives the
        // complete list.
        langues.append(fusion);
    }
    // Taken by value, because the id is set on the copy while the caller's list stays as it was.
    for (L t : traductions) {
        if (connues.contains(t.idLangue))
            continue;
        // A language the entity lacks is worth adding only if at least one of the listed texts
        // says something; otherwise blank columns would create empty records.
        bool texte = false;
        for (const auto champ : champs)
            texte = texte || aDuTexte({t.*champ});
        if (!texte)
            continue;
        t.*id = valeurId;
        langues.append(t);
        change = true;
    }
    return change;
}

QList<MarqueLangue> construireTraductionsMarque(const DonneesImportLigne& ligne)
{
    QList<MarqueLangue> traductions;
    for (auto it = ligne.traductions.cbegin(); it != ligne.traductions.cend(); ++it) {
        const Ligne& textes = it.value();
        // A language without any cell gives no record. One whose cells are all blank still does,
        // and the merge sorts it out on an update.
        if (textes.estVide())
            continue;
        MarqueLangue langue;
        // The brand may not exist yet; on an update, fusionnerLangues puts the real id in its
        // place.
        langue.idMarque = 0;
        langue.idLangue = it.key();
        langue.description = texteLangue(textes, QStringLiteral("description"));
        langue.descriptionCourte = texteLangue(textes, QStringLiteral("descriptionCourte"));
        // The meta texts are cut to 128 and 255, while the descriptions are kept whole.
        langue.metaTitre = couper(texteLangue(textes, QStringLiteral("metaTitre")), 128);
        langue.metaMotsCles = couper(texteLangue(textes, QStringLiteral("metaMotsCles")), 255);
        langue.metaDescription = couper(texteLangue(textes, QStringLiteral("metaDescription")), 255);
        traductions.append(langue);
    }
    return traductions;
}

// Sends the service only what differs from the stored brand; a nullopt argument stands for
// "unchanged".
QCoro::Task<> mettreAJourMarque(std::shared_ptr<ServiceMarques> service, Marque marque, DonneesImportLigne ligne,
                                QList<MarqueLangue> traductions)
{
    const QString nom = HelperImportEntites::_texte(ligne[QStringLiteral("nom")]).value_or(QString());
    const std::optional<QString> nouveauNom = !nom.isEmpty() && nom != marque.nom ? std::optional<QString>(nom) : std::nullopt;
    const std::optional<bool> active = HelperImportEntites::_parseBool(ligne[QStringLiteral("active")]);
    const std::optional<bool> nouvelActive = active && *active != marque.active ? active : std::nullopt;
    bool change = nouveauNom || nouvelActive;

    QList<MarqueLangue> langues;
    // The merge is called first and the earlier result comes after the ||. The other way round, a
    // changed name would short-circuit the call and leave `langues` empty.
    change = fusionnerLangues(marque.langues, traductions, &MarqueLangue::idMarque, marque.idMarque,
                              {&MarqueLangue::description, &MarqueLangue::descriptionCourte, &MarqueLangue::metaTitre,
                               &MarqueLangue::metaMotsCles, &MarqueLangue::metaDescription},
                              langues)
             || change;
    // An identical row causes no write. The caller still reports it as modified and goes on to its
    // image.
    if (!change)
        co_return;
    const std::optional<QList<MarqueLangue>> nouvelles =
        langues.isEmpty() ? std::nullopt : std::optional<QList<MarqueLangue>>(langues);
    co_await service->modifierMarqueImport(marque, nouveauNom, nouvelActive, nouvelles);
}

} // namespace

// Updates the brand when the row asks for it and the id exists, creates it otherwise, then deals
// with the image. The outcome is a success, a success with the image's warning, or a failure with
// the extracted message.
QCoro::Task<ResultatImportLigne> HelperImportEntites::importerMarque(DonneesImportLigne ligne, bool estMiseAJour)
{
    // Read before the try block because the handler puts it in its message.
    const QString nom = _texte(ligne[QStringLiteral("nom")]).value_or(QString());
    try {
        const bool active = _parseBool(ligne[QStringLiteral("active")]).value_or(true);
        if (nom.isEmpty()) {
            const QString message = traduire(QStringLiteral("import.marque_nom_vide"));
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }
        const QList<MarqueLangue> traductions = construireTraductionsMarque(ligne);
        const std::shared_ptr<ServiceMarques> service = obtenirInstance<ServiceMarques>();
        std::optional<qint64> idGarde;
        // The id counts for an update row only; on any other row it is ignored and a new brand is
        // created.
        const std::optional<qint64> id = estMiseAJour ? _parseInt(ligne[QStringLiteral("idMarque")]) : std::nullopt;
        if (id) {
            const std::optional<Marque> existante = co_await service->lireMarqueParId(*id);
            const ParametresTraduction parametres{{QStringLiteral("id"), *id}, {QStringLiteral("nom"), nom}};
            if (existante) {
                co_await mettreAJourMarque(service, *existante, ligne, traductions);
                _debug->succes(traduire(QStringLiteral("import.marque_modifiee"), parametres), source);
                // Marks the row as handled. While idGarde is empty, the creation below still has
                // to run, which is how an unknown id ends up as a new brand.
                idGarde = id;
            } else {
                _debug->info(traduire(QStringLiteral("import.marque_id_inexistant_creation"), parametres), source);
            }
        }
        if (!idGarde) {
            // The single description comes from the first language of the row, in the order of its
            // map; the full set of languages goes along with it.
            const std::optional<QString> description =
                traductions.isEmpty() ? std::nullopt : traductions.constFirst().description;
            const std::optional<QList<MarqueLangue>> langues =
                traductions.isEmpty() ? std::nullopt : std::optional<QList<MarqueLangue>>(traductions);
            const Marque creee = co_await service->ajouterMarque(active, nom, description, langues);
            _debug->succes(traduire(QStringLiteral("import.marque_creee"), {{QStringLiteral("nom"), nom}}), source);
            idGarde = creee.idMarque;
        }
        // A creation the shop answered without its id cannot receive an image.
        std::optional<QString> avertissement;
        if (*idGarde >= 1)
            avertissement = co_await _gererImageEntiteImport(*idGarde, ligne, TypeEntiteImage::marque);
        // The warning can only come from the image: by this point the brand itself is written.
        co_return avertissement ? ResultatImportLigne::succesAvecAvertissement(*avertissement)
                                : ResultatImportLigne::reussi();
    } catch (...) {
        const QString texte = HelperErreurApi::extraireMessageErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.marque_echec_details"),
                                {{QStringLiteral("nom"), nom.isEmpty() ? QStringLiteral("?") : nom},
                                 {QStringLiteral("erreur"), texte}}),
                       source, std::nullopt, texte);
        co_return ResultatImportLigne::echec(texte);
    }
}

// --- Suppliers ---

namespace {

// Same rules as for the brands, without a short description: languages without cells are skipped,
// the id is set later and the meta texts are cut.
QList<FournisseurLangue> construireTraductionsFournisseur(const DonneesImportLigne& ligne)
{
    QList<FournisseurLangue> traductions;
    for (auto it = ligne.traductions.cbegin(); it != ligne.traductions.cend(); ++it) {
        const Ligne& textes = it.value();
        if (textes.estVide())
            continue;
        FournisseurLangue langue;
        langue.idFournisseur = 0;
        langue.idLangue = it.key();
        langue.description = texteLangue(textes, QStringLiteral("description"));
        langue.metaTitre = couper(texteLangue(textes, QStringLiteral("metaTitre")), 128);
        langue.metaMotsCles = couper(texteLangue(textes, QStringLiteral("metaMotsCles")), 255);
        langue.metaDescription = couper(texteLangue(textes, QStringLiteral("metaDescription")), 255);
        traductions.append(langue);
    }
    return traductions;
}

// The supplier's main address values a row gives.
struct AdresseImport {
    std::optional<QString> telephone; // cleaned
    std::optional<QString> adresse;
    std::optional<QString> ville;
    std::optional<QString> codePostal;
    std::optional<qint64> idPays;
};

// Gives the text only if it has to be written: a missing, empty or identical one gives nullopt.
// With no stored value, any non-empty text is new.
std::optional<QString> nouveauTexte(const std::optional<QString>& importe, const std::optional<QString>& actuel)
{
    if (!importe || importe->isEmpty() || importe == actuel)
        return std::nullopt;
    return importe;
}

// Compares the name, the state, the main address and the languages with the stored supplier, and
// calls the service only if one of them differs.
QCoro::Task<> mettreAJourFournisseur(std::shared_ptr<ServiceFournisseurs> service, Fournisseur fournisseur,
                                     DonneesImportLigne ligne, QList<FournisseurLangue> traductions,
                                     AdresseImport adresse)
{
    const QString nom = HelperImportEntites::_texte(ligne[QStringLiteral("nom")]).value_or(QString());
    const std::optional<QString> nouveauNom =
        !nom.isEmpty() && nom != fournisseur.nom ? std::optional<QString>(nom) : std::nullopt;
    const std::optional<bool> active = HelperImportEntites::_parseBool(ligne[QStringLiteral("active")]);
    const std::optional<bool> nouvelActive = active && *active != fournisseur.active ? active : std::nullopt;

    // A supplier may have no main address. Each current value is then nullopt, and every non-empty
    // value of the row counts as new.
    const std::optional<Adresse> principale = fournisseur.lireAdressePrincipale();
    // The cleaned number is compared with the stored one as it stands: a stored "+12" differs from
    // the cleaned "0012", so the cleaned form is sent.
    const std::optional<QString> telephone =
        nouveauTexte(adresse.telephone, principale ? principale->phone : std::nullopt);
    const std::optional<QString> ligneAdresse =
        nouveauTexte(adresse.adresse, principale ? std::optional<QString>(principale->address1) : std::nullopt);
    const std::optional<QString> ville =
        nouveauTexte(adresse.ville, principale ? std::optional<QString>(principale->city) : std::nullopt);
    const std::optional<QString> codePostal =
        nouveauTexte(adresse.codePostal, principale ? principale->postcode : std::nullopt);
    const std::optional<qint64> paysActuel = principale ? std::optional<qint64>(principale->idCountry) : std::nullopt;
    // A country cell that is missing or no whole number leaves the current country in place.
    const std::optional<qint64> idPays = adresse.idPays && adresse.idPays != paysActuel ? adresse.idPays : std::nullopt;
    bool change = nouveauNom || nouvelActive || telephone || ligneAdresse || ville || codePostal || idPays;

    QList<FournisseurLangue> langues;
    // As for the brands, the merge must come before the || so that `langues` is filled even when
    // another value has already changed.
    change = fusionnerLangues(fournisseur.langues, traductions, &FournisseurLangue::idFournisseur,
                              fournisseur.idFournisseur,
                              {&FournisseurLangue::description, &FournisseurLangue::metaTitre,
                               &FournisseurLangue::metaMotsCles, &FournisseurLangue::metaDescription},
                              langues)
             || change;
    if (!change)
        co_return;
    const std::optional<QList<FournisseurLangue>> nouvelles =
        langues.isEmpty() ? std::nullopt : std::optional<QList<FournisseurLangue>>(langues);
    // The address values are passed one by one, and nullopt marks the ones that stay.
    co_await service->modifierFournisseurImport(fournisseur, codePostal, nouveauNom, telephone, nouvelActive, idPays,
                                                ligneAdresse, ville, nouvelles);
}

} // namespace

// Follows the path of the brands without an image step: update by id if it exists, creation
// otherwise. The only warning a successful row can carry concerns its phone number.
QCoro::Task<ResultatImportLigne> HelperImportEntites::importerFournisseur(DonneesImportLigne ligne, bool estMiseAJour)
{
    const QString nom = _texte(ligne[QStringLiteral("nom")]).value_or(QString());
    try {
        const bool active = _parseBool(ligne[QStringLiteral("active")]).value_or(true);
        const std::optional<QString> telephoneBrut = _texte(ligne[QStringLiteral("telephone")]);
        // The raw text is kept beside the cleaned one because the warning shows both.
        const auto [telephone, telephoneChange] = ChampsTelephone::nettoyerTelephone(telephoneBrut);
        AdresseImport adresse;
        adresse.telephone = telephone;
        adresse.adresse = _texte(ligne[QStringLiteral("adresse")]);
        adresse.ville = _texte(ligne[QStringLiteral("ville")]);
        adresse.codePostal = _texte(ligne[QStringLiteral("codePostal")]);
        adresse.idPays = _parseInt(ligne[QStringLiteral("idPays")]);
        std::optional<QString> avertissement;
        // A cleaned number does not fail the row: the warning waits for the final result. If
        // cleaning leaves nothing, the second text shown is empty.
        if (telephoneChange)
            avertissement = QStringLiteral("Téléphone nettoyé: \"%1\" → \"%2\"")
                                .arg(telephoneBrut.value_or(QString()), telephone.value_or(QString()));

        // Checked before any call to the service, so a row without a name writes nothing.
        if (nom.isEmpty()) {
            const QString message = traduire(QStringLiteral("import.fournisseur_nom_vide"));
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }
        const QList<FournisseurLangue> traductions = construireTraductionsFournisseur(ligne);
        const std::shared_ptr<ServiceFournisseurs> service = obtenirInstance<ServiceFournisseurs>();
        // A plain flag is enough here, as no later step needs the supplier's id.
        bool fait = false;
        const std::optional<qint64> id = estMiseAJour ? _parseInt(ligne[QStringLiteral("idFournisseur")]) : std::nullopt;
        if (id) {
            const std::optional<Fournisseur> existant = co_await service->lireFournisseurParId(*id);
            const ParametresTraduction parametres{{QStringLiteral("id"), *id}, {QStringLiteral("nom"), nom}};
            if (existant) {
                co_await mettreAJourFournisseur(service, *existant, ligne, traductions, adresse);
                _debug->succes(traduire(QStringLiteral("import.fournisseur_modifie"), parametres), source);
                fait = true;
            } else {
                // Reported only: `fait` stays false and the supplier is created below.
                _debug->info(traduire(QStringLiteral("import.fournisseur_id_inexistant_creation"), parametres), source);
            }
        }
        if (!fait) {
            const std::optional<QString> description =
                traductions.isEmpty() ? std::nullopt : traductions.constFirst().description;
            const std::optional<QList<FournisseurLangue>> langues =
                traductions.isEmpty() ? std::nullopt : std::optional<QList<FournisseurLangue>>(traductions);
            // Left empty on purpose of the call: no list of shops is taken from the row.
            const std::optional<QList<qint64>> boutiques;
            // The phone number passed on is the cleaned one. The address texts go as read, so a
            // blank cell arrives as an empty text and a missing one as nullopt.
            co_await service->ajouterFournisseur(active, nom, description, langues, boutiques, adresse.idPays,
                                                 adresse.ville, adresse.adresse, adresse.telephone, adresse.codePostal);
            _debug->succes(traduire(QStringLiteral("import.fournisseur_cree"), {{QStringLiteral("nom"), nom}}), source);
        }
        co_return avertissement ? ResultatImportLigne::succesAvecAvertissement(*avertissement)
                                : ResultatImportLigne::reussi();
    } catch (...) {
        // The same extraction as for the other rows, so the result shows the shop's own message
        // when the error holds one.
        const QString texte = HelperErreurApi::extraireMessageErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.fournisseur_echec_details"),
                                {{QStringLiteral("nom"), nom.isEmpty() ? QStringLiteral("?") : nom},
                                 {QStringLiteral("erreur"), texte}}),
                       source, std::nullopt, texte);
        co_return ResultatImportLigne::echec(texte);
    }
}
