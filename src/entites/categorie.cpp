/*
 * Turns cached rows into categories and their texts per language, and back again. Reading is
 * lenient: a missing or unreadable number or date takes a default instead of stopping the load.
 * The caller reads the translations first and passes them to Categorie::depuisMap, then fills in
 * the shops itself; versMap writes neither. The text getters look up one language in those
 * translations, and only the name borrows from another language. The home category is found by its
 * depth in the list it is given.
 */
#include "entites/categorie.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

namespace {

// Separates the two numeric date forms: 1'700'000'000 lies below it and is read as seconds,
// 1'700'000'000'000 lies above it and is read as milliseconds, and both give the same moment in
// November 2023. The limit itself still counts as seconds.
constexpr qint64 seuilMillisecondes = 1'000'000'000'000;
constexpr qint64 idAccueilParDefaut = 2;

// Gives the default where a strict reading would throw, so a category with a damaged number still
// loads, with 0 in that field unless the caller names another default.
qint64 entierCategorie(const Ligne& ligne, const QString& cle, qint64 defaut = 0)
{
    return lecture::entier(ligne.valeur(cle), defaut);
}

bool estTexte(const QVariant& valeur)
{
    return valeur.typeId() == QMetaType::QString || valeur.typeId() == QMetaType::QByteArray;
}

// Epoch seconds (as this cache writes them), epoch milliseconds (past the year 33658 as
// seconds), or ISO-8601 text; anything else is the moment of reading.
DateHeure dateSouple(const QVariant& valeur)
{
    if (lecture::estVide(valeur))
        return DateHeure::maintenant();
    // Tried before the ISO form because numbers may also arrive as text: "1700000000" is an epoch
    // value, not a date to parse.
    if (const std::optional<qint64> n = lecture::entierStrict(valeur)) {
        return *n > seuilMillisecondes ? DateHeure::depuisMillisecondes(*n) : DateHeure::depuisSecondes(*n);
    }
    // A text that does not read gives the current moment rather than an error, unlike the dates of
    // an address.
    if (estTexte(valeur))
        return DateHeure::lire(valeur.toString()).value_or(DateHeure::maintenant());
    return DateHeure::maintenant();
}

qint64 secondes(const DateHeure& date)
{
    // Integer division drops the milliseconds: 1'700'000'000'999 becomes 1'700'000'000. A category
    // whose dates carry a fraction of a second therefore comes back from its row with slightly
    // earlier ones.
    return date.millisecondesDepuisEpoque() / 1000;
}

// The text of the asked language only, else the fallback.
QString texteDeLangue(const TraductionsCategorie& traductions, qint64 idLangue, QString CategorieLang::*champ,
                      const QString& repli = QString())
{
    // The fallback answers for a missing translation, not for an empty text: a translation whose
    // field is "" gives "". The member pointer chooses the field, which lets the getters share
    // this lookup.
    const std::optional<CategorieLang> t = traductions.chercher(idLangue);
    return t ? (*t).*champ : repli;
}

bool memesTraductions(const TraductionsCategorie& a, const TraductionsCategorie& b)
{
    // With equal sizes and unique language ids, finding each entry of a in b is enough; b cannot
    // hold an extra one. Without this test, a could be a mere subset of b and still pass.
    if (a.taille() != b.taille())
        return false;
    for (const auto& [idLangue, traduction] : a) {
        const std::optional<CategorieLang> autre = b.chercher(idLangue);
        if (!autre || !(*autre == traduction))
            return false;
    }
    return true;
}

} // namespace

// Changing idLangue here affects only the record. In a TraductionsCategorie the language is also
// the key, so the caller must store the copy under the new id.
CategorieLang CategorieLang::copyWith(const Changements& c) const
{
    CategorieLang copie = *this;
    lecture::remplacer(copie.idCategorie, c.idCategorie);
    lecture::remplacer(copie.idShop, c.idShop);
    lecture::remplacer(copie.idLangue, c.idLangue);
    lecture::remplacer(copie.nom, c.nom);
    lecture::remplacer(copie.description, c.description);
    lecture::remplacer(copie.urlReecrite, c.urlReecrite);
    lecture::remplacer(copie.metaTitre, c.metaTitre);
    lecture::remplacer(copie.metaDescription, c.metaDescription);
    lecture::remplacer(copie.metaMotsCles, c.metaMotsCles);
    return copie;
}

CategorieLang CategorieLang::depuisMap(const Ligne& ligne)
{
    CategorieLang t;
    t.idCategorie = entierCategorie(ligne, QStringLiteral("id_category"));
    t.idShop = entierCategorie(ligne, QStringLiteral("id_shop"), 1);
    t.idLangue = entierCategorie(ligne, QStringLiteral("id_lang"));
    t.nom = lecture::colonneTexte(ligne, QStringLiteral("name"));
    t.description = lecture::colonneTexte(ligne, QStringLiteral("description"));
    t.urlReecrite = lecture::colonneTexte(ligne, QStringLiteral("link_rewrite"));
    t.metaTitre = lecture::colonneTexte(ligne, QStringLiteral("meta_title"));
    t.metaDescription = lecture::colonneTexte(ligne, QStringLiteral("meta_description"));
    t.metaMotsCles = lecture::colonneTexte(ligne, QStringLiteral("meta_keywords"));
    return t;
}

QString CategorieLang::toString() const
{
    return QStringLiteral("CategorieLang(id: %1, shop: %2, langue: %3, nom: %4)")
        .arg(QString::number(idCategorie), QString::number(idShop), QString::number(idLangue), nom);
}

// The translations and the shop list are replaced as a whole, not merged: to change one language,
// pass the full map with that entry updated. An empty optional keeps the old value, so
// urlImageLocale cannot be set back to none this way.
Categorie Categorie::copyWith(const Changements& c) const
{
    Categorie copie = *this;
    lecture::remplacer(copie.idCategorie, c.idCategorie);
    lecture::remplacer(copie.idParent, c.idParent);
    lecture::remplacer(copie.nleft, c.nleft);
    lecture::remplacer(copie.nright, c.nright);
    lecture::remplacer(copie.niveauProfondeur, c.niveauProfondeur);
    lecture::remplacer(copie.active, c.active);
    lecture::remplacer(copie.position, c.position);
    lecture::remplacer(copie.estCategorieRacine, c.estCategorieRacine);
    lecture::remplacer(copie.idBoutiqueDefaut, c.idBoutiqueDefaut);
    lecture::remplacer(copie.dateAjout, c.dateAjout);
    lecture::remplacer(copie.dateMiseAJour, c.dateMiseAJour);
    lecture::remplacer(copie.traductions, c.traductions);
    lecture::remplacer(copie.urlImageLocale, c.urlImageLocale);
    lecture::remplacer(copie.nombreProduits, c.nombreProduits);
    lecture::remplacer(copie.estDeveloppee, c.estDeveloppee);
    lecture::remplacer(copie.shopIds, c.shopIds);
    return copie;
}

Categorie Categorie::depuisMap(const Ligne& ligne, const TraductionsCategorie& traductions)
{
    Categorie c;
    c.idCategorie = entierCategorie(ligne, QStringLiteral("id_category"));
    c.idParent = entierCategorie(ligne, QStringLiteral("id_parent"));
    c.nleft = entierCategorie(ligne, QStringLiteral("nleft"));
    c.nright = entierCategorie(ligne, QStringLiteral("nright"));
    c.niveauProfondeur = entierCategorie(ligne, QStringLiteral("level_depth"));
    c.active = lecture::drapeauEntier(ligne.valeur(QStringLiteral("active")));
    c.position = entierCategorie(ligne, QStringLiteral("position"));
    c.estCategorieRacine = lecture::drapeauEntier(ligne.valeur(QStringLiteral("is_root_category")));
    c.idBoutiqueDefaut = entierCategorie(ligne, QStringLiteral("id_shop_default"));
    c.dateAjout = dateSouple(ligne.valeur(QStringLiteral("date_add")));
    c.dateMiseAJour = dateSouple(ligne.valeur(QStringLiteral("date_upd")));
    // Taken as given, without checking that the records carry this category's id; the caller must
    // pass the right ones.
    c.traductions = traductions;
    const std::optional<QString> image = lecture::colonneTexteOptionnel(ligne, QStringLiteral("url_image_locale"));
    // An empty path is kept as none, so a row holding "" and a row holding null give the same
    // category, and users of the field have one case of "no image" to test.
    if (image && !image->isEmpty())
        c.urlImageLocale = image;
    c.nombreProduits = entierCategorie(ligne, QStringLiteral("nombre_produits"));
    c.estDeveloppee = lecture::drapeauEntier(ligne.valeur(QStringLiteral("est_developpee")));
    return c;
}

// A category rebuilt from this row alone has no shops and only the translations handed to
// depuisMap, so saving one completely also means writing those separately.
Ligne Categorie::versMap() const
{
    Ligne l;
    l.inserer(QStringLiteral("id_category"), idCategorie);
    l.inserer(QStringLiteral("id_parent"), idParent);
    l.inserer(QStringLiteral("nleft"), nleft);
    l.inserer(QStringLiteral("nright"), nright);
    l.inserer(QStringLiteral("level_depth"), niveauProfondeur);
    l.inserer(QStringLiteral("active"), lecture::ecrire(active));
    l.inserer(QStringLiteral("position"), position);
    l.inserer(QStringLiteral("is_root_category"), lecture::ecrire(estCategorieRacine));
    l.inserer(QStringLiteral("id_shop_default"), idBoutiqueDefaut);
    l.inserer(QStringLiteral("date_add"), secondes(dateAjout));
    l.inserer(QStringLiteral("date_upd"), secondes(dateMiseAJour));
    l.inserer(QStringLiteral("url_image_locale"), lecture::ecrire(urlImageLocale));
    l.inserer(QStringLiteral("nombre_produits"), nombreProduits);
    l.inserer(QStringLiteral("est_developpee"), lecture::ecrire(estDeveloppee));
    return l;
}

std::optional<CategorieLang> Categorie::obtenirTraduction(qint64 idLangue) const
{
    // Returns a copy of the record; changing it does not change the category.
    return traductions.chercher(idLangue);
}

QString Categorie::lireNom(qint64 idLangue) const
{
    // A translation that exists wins even when its name is empty; the later steps serve only a
    // language with no record.
    if (const std::optional<CategorieLang> t = obtenirTraduction(idLangue))
        return t->nom;
    // The test for emptiness must come first, as there is no first entry to take from an empty
    // map. With languages 1 and 2 inserted in that order, asking for 3 gives the name in language
    // 1.
    if (!traductions.estVide())
        return traductions.entrees().first().second.nom;
    return traduire(QStringLiteral("commun.fallback_categorie"), {{QStringLiteral("id"), idCategorie}});
}

QString Categorie::lireDescription(qint64 idLangue) const
{
    return texteDeLangue(traductions, idLangue, &CategorieLang::description);
}

QString Categorie::lireMetaTitre(qint64 idLangue) const
{
    return texteDeLangue(traductions, idLangue, &CategorieLang::metaTitre);
}

QString Categorie::lireMetaDescription(qint64 idLangue) const
{
    return texteDeLangue(traductions, idLangue, &CategorieLang::metaDescription);
}

QString Categorie::lireMetaMotsCles(qint64 idLangue) const
{
    return texteDeLangue(traductions, idLangue, &CategorieLang::metaMotsCles);
}

QString Categorie::lireUrlReecrite(qint64 idLangue) const
{
    // Category 12 without a record in this language gives "categorie-12", while a record with an
    // empty rewrite gives an empty text.
    return texteDeLangue(traductions, idLangue, &CategorieLang::urlReecrite,
                         QStringLiteral("categorie-") + QString::number(idCategorie));
}

std::optional<Categorie> Categorie::trouverCategorieAccueil(const QList<Categorie>& categories)
{
    for (const Categorie& c : categories) {
        // Depth alone decides; estCategorieRacine is not consulted. If several categories have
        // depth 1, the order of the list settles which one is returned.
        if (c.niveauProfondeur == 1)
            return c;
    }
    return std::nullopt;
}

qint64 Categorie::lireIdCategorieAccueil(const QList<Categorie>& categories)
{
    // An empty list, or one without a category of depth 1, goes on to the default id, and the
    // warning is repeated at each such call once the log is registered.
    if (const std::optional<Categorie> accueil = trouverCategorieAccueil(categories))
        return accueil->idCategorie;
    // Early in start-up the debug log may not be registered yet: the fallback still holds.
    if (LocalisateurServices::instance().estEnregistre<ServiceDebug>()) {
        obtenirInstance<ServiceDebug>()->avertissement(
            traduire(QStringLiteral("logs_debug.categorie_accueil_fallback"),
                     {{QStringLiteral("id"), QString::number(idAccueilParDefaut)}}),
            QStringLiteral("Categorie"));
    }
    return idAccueilParDefaut;
}

QString Categorie::toString() const
{
    // Uses the first translation whatever the current language, and a fixed text instead of
    // traduire, so describing a category does not depend on the translation service.
    const QString nom = traductions.estVide() ? QStringLiteral("Catégorie ") + QString::number(idCategorie)
                                              : traductions.entrees().first().second.nom;
    return QStringLiteral("Categorie(id: %1, nom: %2, niveau: %3, active: %4)")
        .arg(QString::number(idCategorie), nom, QString::number(niveauProfondeur), lecture::texteBooleen(active));
}

bool operator==(const Categorie& a, const Categorie& b)
{
    // Written out by hand so that the translations go through memesTraductions; a field added to
    // the struct must be added here too, or differences in it go unnoticed. estDeveloppee counts
    // as well: expanding a node makes a category differ from its earlier copy.
    return a.idCategorie == b.idCategorie && a.idParent == b.idParent && a.nleft == b.nleft && a.nright == b.nright
        && a.niveauProfondeur == b.niveauProfondeur && a.active == b.active && a.position == b.position
        && a.estCategorieRacine == b.estCategorieRacine && a.idBoutiqueDefaut == b.idBoutiqueDefaut
        && a.dateAjout == b.dateAjout && a.dateMiseAJour == b.dateMiseAJour
        && memesTraductions(a.traductions, b.traductions) && a.urlImageLocale == b.urlImageLocale
        && a.nombreProduits == b.nombreProduits && a.estDeveloppee == b.estDeveloppee && a.shopIds == b.shopIds;
}
