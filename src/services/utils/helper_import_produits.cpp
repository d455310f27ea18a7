// Product rows of HelperImportEntites: the codes, values, default category, brand and supplier
// of a row, the product created or updated, then its specific price, images and features.
#include "services/utils/helper_import_entites.h"

#include "entites/categorie.h"
#include "entites/fournisseur.h"
#include "entites/groupe_caracteristique.h"
#include "entites/marque.h"
#include "entites/prix_special.h"
#include "entites/produit.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_caracteristiques.h"
#include "services/data_management/service_categories.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_marques.h"
#include "services/data_management/service_prix_speciaux.h"
#include "services/data_management/service_produits.h"
#include "services/utils/helper_texte.h"
#include "services/utils/images_import.h"
#include "services/utils/outils_import_lignes.h"
#include "services/utils/service_debug.h"

#include <QFile>

using namespace OutilsImportLignes;

namespace {

// 365 days of 86,400 seconds each. Used for the end of a discount when the row gives none.
constexpr qint64 secondesParAn = 31'536'000;

// Cuts a column at its commas, trims each piece and drops the blank ones: " a, ,b " gives "a" and
// "b", and an empty column gives an empty list. No quoting is read, so an entry cannot itself hold
// a comma. Order and duplicates are kept.
QStringList entreesListe(const QString& texte)
{
    QStringList entrees;
    for (const QString& entree : texte.split(u',')) {
        const QString coupee = entree.trimmed();
        if (!coupee.isEmpty())
            entrees.append(coupee);
    }
    return entrees;
}

// Reads the whole text as a base 10 integer, or gives nothing: "12" gives 12, while "12a", "0x10",
// an empty text or a number beyond 64 bits gives nullopt. Callers use the answer to tell an id
// from a name, so a name made only of digits is treated as an id.
std::optional<qint64> entierImport(const QString& texte)
{
    bool ok = false;
    const qint64 n = texte.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// One record per language that names the product, the meta texts cut to the shop's lengths.
// A creation's link rewrite comes from the name when the row gives none; an update's stays
// empty then, so that the stored one is kept.
QList<ProduitLangue> construireTraductionsProduit(const DonneesImportLigne& ligne, bool creation)
{
    QList<ProduitLangue> traductions;
    // The map key is the language id, and the value holds that language's own columns.
    for (auto it = ligne.traductions.cbegin(); it != ligne.traductions.cend(); ++it) {
        const Ligne& textes = it.value();
        const QString nom = texteLangue(textes, QStringLiteral("nom")).value_or(QString());
        // A language without a name yields no record, so its other texts are left out with it, on
        // an update as on a creation.
        if (textes.estVide() || nom.isEmpty())
            continue;
        const auto texte = [&textes](const char* cle) {
            return texteLangue(textes, QString::fromLatin1(cle)).value_or(QString());
        };
        ProduitLangue langue;
        // The product has no id yet on a creation. On an update, _modifierChampsProduit fills it
        // in for a language new to the product, and a merged record keeps the id of the stored
        // one.
        langue.idProduit = 0;
        langue.idLangue = it.key();
        langue.nom = nom;
        langue.descriptionCourte = texte("descriptionCourte");
        langue.description = texte("description");
        // The slug is built only when the column is absent. On an update the empty text serves as
        // a signal: fusionnerLangue then keeps the stored rewrite, and _modifierChampsProduit
        // builds one for a language the product did not have.
        langue.urlReecrite = texteLangue(textes, QStringLiteral("urlReecrite"))
                                 .value_or(creation ? HelperTexte::genererSlug(nom) : QString());
        langue.metaTitre = couper(texte("metaTitre"), 128);
        langue.metaDescription = couper(texte("metaDescription"), 255);
        langue.metaMotsCles = couper(texte("metaMotsCles"), 255);
        langue.texteDisponible = texte("texteEnStock");
        langue.texteIndisponible = texte("texteRupture");
        langue.delaiLivraisonStock = texte("delaiLivraisonStock");
        langue.delaiLivraisonRupture = texte("delaiLivraisonRupture");
        traductions.append(langue);
    }
    return traductions;
}

// The imported record over the stored one, text by text, an empty imported text keeping the
// stored one.
ProduitLangue fusionnerLangue(const ProduitLangue& existante, const ProduitLangue& importee)
{
    // Empty means "not given", so an import can replace a text but cannot clear one.
    const auto pris = [](const QString& i, const QString& e) { return i.isEmpty() ? e : i; };
    // Starting from a copy keeps the stored product and language ids, along with whatever field is
    // not reassigned below. A text field added to ProduitLangue needs its own line here, or its
    // imported value is dropped.
    ProduitLangue fusion = existante;
    fusion.nom = pris(importee.nom, existante.nom);
    fusion.descriptionCourte = pris(importee.descriptionCourte, existante.descriptionCourte);
    fusion.description = pris(importee.description, existante.description);
    fusion.urlReecrite = pris(importee.urlReecrite, existante.urlReecrite);
    fusion.metaTitre = pris(importee.metaTitre, existante.metaTitre);
    fusion.metaDescription = pris(importee.metaDescription, existante.metaDescription);
    fusion.metaMotsCles = pris(importee.metaMotsCles, existante.metaMotsCles);
    fusion.texteDisponible = pris(importee.texteDisponible, existante.texteDisponible);
    fusion.texteIndisponible = pris(importee.texteIndisponible, existante.texteIndisponible);
    fusion.delaiLivraisonStock = pris(importee.delaiLivraisonStock, existante.delaiLivraisonStock);
    fusion.delaiLivraisonRupture = pris(importee.delaiLivraisonRupture, existante.delaiLivraisonRupture);
    return fusion;
}

// Picks the parser that lireChampImport applies to a column. It is unrelated to
// ColonneCaracteristiques::Lecture, the result of reading the features column.
enum class Lecture { decimal, entier, booleen, date, texte };

// The fields an update applies, in the order they are written, with how each is read.
const QList<std::pair<QString, Lecture>>& champsMiseAJour()
{
    // Built on the first call and shared afterwards. Each key serves twice: as the column looked
    // up in the row and as the key under which the value goes into the changes, so renaming one
    // affects both ends.
    static const QList<std::pair<QString, Lecture>> champs{
        {QStringLiteral("reference"), Lecture::texte},          {QStringLiteral("ean13"), Lecture::texte},
        {QStringLiteral("upc"), Lecture::texte},                {QStringLiteral("prix"), Lecture::decimal},
        {QStringLiteral("prixAchat"), Lecture::decimal},        {QStringLiteral("poids"), Lecture::decimal},
        {QStringLiteral("active"), Lecture::booleen},           {QStringLiteral("stock"), Lecture::entier},
        {QStringLiteral("largeur"), Lecture::decimal},          {QStringLiteral("hauteur"), Lecture::decimal},
        {QStringLiteral("profondeur"), Lecture::decimal},       {QStringLiteral("ecotax"), Lecture::decimal},
        {QStringLiteral("fraisLivraisonSupp"), Lecture::decimal}, {QStringLiteral("unite"), Lecture::texte},
        {QStringLiteral("prixUnitaire"), Lecture::decimal},     {QStringLiteral("seuilStockBas"), Lecture::entier},
        {QStringLiteral("alerteStockBas"), Lecture::booleen},   {QStringLiteral("emplacement"), Lecture::texte},
        {QStringLiteral("actionRupture"), Lecture::entier},     {QStringLiteral("produitVirtuel"), Lecture::booleen},
        {QStringLiteral("personnalisable"), Lecture::entier},   {QStringLiteral("fichiersUpload"), Lecture::entier},
        {QStringLiteral("champsTexte"), Lecture::entier},       {QStringLiteral("gestionStockAvancee"), Lecture::booleen},
        {QStringLiteral("dateDisponibilite"), Lecture::date},   {QStringLiteral("condition"), Lecture::texte},
        {QStringLiteral("visibilite"), Lecture::texte},
    };
    return champs;
}

// The value read as its field wants it; an invalid QVariant (the field kept) when it does not read.
QVariant lireChampImport(const std::optional<QVariant>& valeur, Lecture lecture)
{
    using H = HelperImportEntites;
    // Each case turns a failed parse into a default-constructed QVariant instead of an error, so
    // one unreadable cell does not stop the row. The date goes through fromValue because DateHeure
    // is not one of the types QVariant takes directly.
    switch (lecture) {
    case Lecture::decimal:
        if (const std::optional<double> d = H::_parseDouble(valeur))
            return *d;
        return {};
    case Lecture::entier:
        if (const std::optional<qint64> n = H::_parseInt(valeur))
            return *n;
        return {};
    case Lecture::booleen:
        if (const std::optional<bool> b = H::_parseBool(valeur))
            return *b;
        return {};
    case Lecture::date:
        if (const std::optional<DateHeure> d = H::_parseDate(valeur))
            return QVariant::fromValue(*d);
        return {};
    case Lecture::texte:
        if (const std::optional<QString> t = H::_texte(valeur))
            return *t;
        return {};
    }
    // The five cases above all return, so no enumerator gets here. The line gives the function a
    // result on the path after the switch.
    return {};
}

// The default category: the page's when it exists, else the home category; the first entry
// of the "categories" column that resolves replaces it while it is still that starting value.
struct CategorieDefaut {
    qint64 id = 2;
    QStringList avertissements;
};

// Works on a list already read, so it makes no service call. Example: the page category 5 exists
// and the column is "Shoes, 12". The id starts at 5, "Shoes" resolves to 9 and replaces it, then
// 12 is looked up but changes nothing because 9 is no longer the starting value. An entry that
// does not resolve adds a warning and the loop goes on.
CategorieDefaut resoudreCategorieDefaut(const QList<Categorie>& categories, std::optional<qint64> idCategoriePage,
                                        const QString& colonne)
{
    const auto existe = [&categories](qint64 id) {
        return std::any_of(categories.cbegin(), categories.cend(), [id](const Categorie& c) { return c.idCategorie == id; });
    };
    const std::optional<Categorie> accueil = Categorie::trouverCategorieAccueil(categories);
    CategorieDefaut resultat;
    // The page's category counts only if it is in the list just read.
    resultat.id = idCategoriePage && existe(*idCategoriePage) ? *idCategoriePage
                                                              : Categorie::lireIdCategorieAccueil(categories);
    const qint64 reference = idCategoriePage ? *idCategoriePage : (accueil ? accueil->idCategorie : 2);
    for (const QString& entree : entreesListe(colonne)) {
        std::optional<qint64> trouvee;
        // A numeric entry is tried as an id and nothing else: "2024" is not then searched as a
        // name, even if a category is called that.
        if (const std::optional<qint64> id = entierImport(entree)) {
            if (existe(*id))
                trouvee = id;
            else
                resultat.avertissements.append(QStringLiteral("Catégorie ID \"%1\" introuvable.").arg(entree));
        } else {
            // The entry was already trimmed by entreesListe. Lowering both sides makes the
            // comparison blind to case.
            const QString cherche = entree.toLower();
            for (const Categorie& c : categories) {
                // The name may match in any language of the category, since the row does not say
                // which language it is written in.
                for (const auto& [idLangue, langue] : c.traductions) {
                    Q_UNUSED(idLangue)
                    if (langue.nom.trimmed().toLower() == cherche) {
                        trouvee = c.idCategorie;
                        // Leaves the loop over languages only. The test after it leaves the loop
                        // over categories, so when two categories share a name, the first in the
                        // list wins.
                        break;
                    }
                }
                if (trouvee)
                    break;
            }
            if (!trouvee)
                resultat.avertissements.append(QStringLiteral("Catégorie \"%1\" introuvable.").arg(entree));
        }
        // The loop runs on after the default is settled, so that later entries which do not
        // resolve still get their warning.
        if (trouvee && resultat.id == reference)
            resultat.id = *trouvee;
    }
    return resultat;
}

} // namespace

// Turns the brand cell into an id. A number is looked up and never created, since a new brand
// could not be given that id or a name; a text is searched by name and created when not found. The
// result may hold an id, a message, or both, as after a creation. The text is taken by value so
// that the coroutine owns it across its awaits, where a reference could outlive the caller's
// string.
QCoro::Task<HelperImportEntites::LienImport> HelperImportEntites::_resoudreMarque(QString texte)
{
    const std::shared_ptr<ServiceMarques> service = obtenirInstance<ServiceMarques>();
    if (const std::optional<qint64> id = entierImport(texte)) {
        const std::optional<Marque> marque = co_await service->lireMarqueParId(*id);
        if (marque)
            co_return LienImport{id, std::nullopt};
        // No id but a message: the row goes on without a brand instead of failing.
        co_return LienImport{std::nullopt,
                             traduire(QStringLiteral("import.marque_id_introuvable"), {{QStringLiteral("id"), texte}})};
    }
    // The trimmed, lower-case form serves the search alone. The creation below passes the name as
    // the row writes it.
    const QString cherche = texte.trimmed().toLower();
    const QList<Marque> marques = co_await service->obtenirMarques(false);
    for (const Marque& m : marques) {
        if (m.nom.trimmed().toLower() == cherche)
            co_return LienImport{m.idMarque, std::nullopt};
    }
    const Marque creee = co_await service->ajouterMarque(true, texte);
    // An id below 1 counts as none, so the product is not linked to it.
    const std::optional<qint64> id = creee.idMarque >= 1 ? std::optional<qint64>(creee.idMarque) : std::nullopt;
    co_return LienImport{id, traduire(QStringLiteral("import.marque_creee"), {{QStringLiteral("nom"), texte}})};
}

// Takes the same steps as _resoudreMarque, for suppliers: a number is looked up, a text is
// searched by name without regard to case, then created. A change to the matching rule in one of
// the two most likely belongs in the other as well.
QCoro::Task<HelperImportEntites::LienImport> HelperImportEntites::_resoudreFournisseur(QString texte)
{
    const std::shared_ptr<ServiceFournisseurs> service = obtenirInstance<ServiceFournisseurs>();
    if (const std::optional<qint64> id = entierImport(texte)) {
        const std::optional<Fournisseur> fournisseur = co_await service->lireFournisseurParId(*id);
        if (fournisseur)
            co_return LienImport{id, std::nullopt};
        // As for a brand, an unknown id is told in the result and the import of the row continues.
        co_return LienImport{std::nullopt, traduire(QStringLiteral("import.fournisseur_id_introuvable"),
                                                    {{QStringLiteral("id"), texte}})};
    }
    const QString cherche = texte.trimmed().toLower();
    const QList<Fournisseur> fournisseurs = co_await service->obtenirFournisseurs(false);
    for (const Fournisseur& f : fournisseurs) {
        if (f.nom.trimmed().toLower() == cherche)
            co_return LienImport{f.idFournisseur, std::nullopt};
    }
    const Fournisseur cree = co_await service->ajouterFournisseur(true, texte);
    // Same rule as for a created brand: only an id of 1 or more is passed on to the product.
    const std::optional<qint64> id = cree.idFournisseur >= 1 ? std::optional<qint64>(cree.idFournisseur) : std::nullopt;
    co_return LienImport{id, traduire(QStringLiteral("import.fournisseur_cree"), {{QStringLiteral("nom"), texte}})};
}

// Imports one row from start to end and reports what happens as a ResultatImportLigne, exceptions
// included. Lookups come first, then the checks that can refuse the row, then the product, and
// last what needs the product's id. Problems that do not prevent writing the product are gathered
// in one list and turn a plain success into a success with a warning.
QCoro::Task<ResultatImportLigne> HelperImportEntites::importerProduit(DonneesImportLigne ligne, bool estMiseAJour,
                                                                       std::optional<qint64> idCategorieDefaut)
{
    try {
        // 1–2. Name and reference.
        QString nom;
        // The first language with a name supplies the one used for the check below and for a
        // creation. The row's own "nom" column is read only when no language has one.
        for (const Ligne& textes : ligne.traductions) {
            nom = texteLangue(textes, QStringLiteral("nom")).value_or(QString());
            if (!nom.isEmpty())
                break;
        }
        if (nom.isEmpty())
            nom = _texte(ligne[QStringLiteral("nom")]).value_or(QString());
        QStringList avertissements;

        // 3. Codes: the web service refuses anything but digits.
        const bool codesVerifies = methodeParApi(TypeOperation::ajouterProduit);
        // Without the web service the code is trimmed and passed on unchecked. With it, a code the
        // validator refuses, such as one with letters, becomes nullopt plus a warning, and a
        // creation goes on without that code.
        const auto code = [&](const QString& cle, const QString& libelle) -> std::optional<QString> {
            const std::optional<QString> brut = _texte(ligne[cle]);
            if (!codesVerifies)
                return brut ? std::optional<QString>(brut->trimmed()) : std::nullopt;
            // A missing or empty code is not an error, so it goes through without a warning.
            if (!brut || brut->isEmpty())
                return brut;
            const std::optional<QString> valide = ChampsNumeriques::validerChiffresUniquement(brut);
            if (!valide)
                avertissements.append(QStringLiteral("%1 \"%2\" invalide (chiffres uniquement)").arg(libelle, *brut));
            return valide;
        };
        const std::optional<QString> ean13 = code(QStringLiteral("ean13"), QStringLiteral("EAN13"));
        const std::optional<QString> upc = code(QStringLiteral("upc"), QStringLiteral("UPC"));

        // 5. Default category.
        const std::shared_ptr<ServiceCategories> categories = obtenirInstance<ServiceCategories>();
        // Read once for the row; the default category is then resolved in memory, without further
        // calls.
        const QList<Categorie> liste = co_await categories->obtenirCategories(false);
        const CategorieDefaut defaut = resoudreCategorieDefaut(
            liste, idCategorieDefaut, _texte(ligne[QStringLiteral("categories")]).value_or(QString()));
        avertissements.append(defaut.avertissements);

        // 6. Brand and supplier, found or created before the name is checked.
        std::optional<qint64> idMarque;
        // An empty cell asks for no brand: the id stays unset, which leaves a created product
        // without one and makes an update keep the stored one.
        if (const QString marque = _texte(ligne[QStringLiteral("marque")]).value_or(QString()); !marque.isEmpty()) {
            const LienImport lien = co_await _resoudreMarque(marque);
            // The id and the message are independent. A brand just created brings both, so the
            // message must not be taken as a sign that the id is absent.
            idMarque = lien.id;
            if (lien.avertissement)
                avertissements.append(*lien.avertissement);
        }
        std::optional<qint64> idFournisseur;
        if (const QString fournisseur = _texte(ligne[QStringLiteral("fournisseur")]).value_or(QString());
            !fournisseur.isEmpty()) {
            const LienImport lien = co_await _resoudreFournisseur(fournisseur);
            // Same handling as the brand: an unset id means no supplier on a creation and an
            // untouched one on an update.
            idFournisseur = lien.id;
            if (lien.avertissement)
                avertissements.append(*lien.avertissement);
        }

        // 7. Name check.
        if (nom.isEmpty()) {
            // Holds for an update as much as for a creation: a row that gives its product's id but
            // no name is refused too.
            const QString message = traduire(QStringLiteral("import.produit_nom_requis"));
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }

        // A features item that reads as pieces of several is refused before anything is written:
        // created from its pieces, it would add features nobody wrote.
        const ColonneCaracteristiques::Lecture caracteristiques =
            ColonneCaracteristiques::lire(_texte(ligne[QStringLiteral("caracteristiques")]).value_or(QString()));
        // The column is parsed once, here. If it reads well, its elements are kept until the
        // product has an id and are then handed to _gererCaracteristiquesImport.
        if (caracteristiques.illisible) {
            const QString message = traduire(QStringLiteral("import.caracteristique_illisible"),
                                             {{QStringLiteral("element"), *caracteristiques.illisible}});
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }

        // 8–9. Translations, then the product created or updated.
        const QList<ProduitLangue> traductions = construireTraductionsProduit(ligne, !estMiseAJour);
        const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
        qint64 idProduit = 0;
        if (estMiseAJour) {
            // An update is tied to its product by id alone. Without a readable one the row fails
            // here, before any product call.
            const std::optional<qint64> id = _parseInt(ligne[QStringLiteral("idProduit")]);
            if (!id)
                co_return ResultatImportLigne::echec();
            idProduit = *id;
            // What comes back is a list of warnings about the quantity. A product that no longer
            // exists is thrown instead and ends in the catch below, as a failed row.
            const QStringList quantite =
                co_await _modifierChampsProduit(service, idProduit, ligne, traductions, idFournisseur, idMarque);
            avertissements.append(quantite);
        } else {
            // The defaults below fill the empty or unreadable cells of a new product: amounts and
            // dimensions at 0, active and orderable, not online only. Fields set without a
            // default, such as the reference, the location or the low stock threshold, stay unset.
            // An update does not pass through here, so these defaults cannot overwrite stored
            // values.
            NouveauProduit valeurs;
            valeurs.nom = nom;
            valeurs.reference = _texte(ligne[QStringLiteral("reference")]);
            valeurs.ean13 = ean13;
            valeurs.upc = upc;
            valeurs.prix = _parseDouble(ligne[QStringLiteral("prix")]).value_or(0);
            valeurs.prixAchat = _parseDouble(ligne[QStringLiteral("prixAchat")]).value_or(0);
            valeurs.stock = _parseInt(ligne[QStringLiteral("stock")]).value_or(0);
            valeurs.poids = _parseDouble(ligne[QStringLiteral("poids")]).value_or(0);
            valeurs.active = _parseBool(ligne[QStringLiteral("active")]).value_or(true);
            valeurs.disponibleCommande = _parseBool(ligne[QStringLiteral("disponibleCommande")]).value_or(true);
            valeurs.visibleCatalogue = _parseBool(ligne[QStringLiteral("afficherPrix")]).value_or(true);
            valeurs.enLigne = _parseBool(ligne[QStringLiteral("enLigne")]).value_or(false);
            valeurs.largeur = _parseDouble(ligne[QStringLiteral("largeur")]).value_or(0);
            valeurs.hauteur = _parseDouble(ligne[QStringLiteral("hauteur")]).value_or(0);
            valeurs.profondeur = _parseDouble(ligne[QStringLiteral("profondeur")]).value_or(0);
            valeurs.ecotax = _parseDouble(ligne[QStringLiteral("ecotax")]).value_or(0);
            valeurs.additionalShippingCost = _parseDouble(ligne[QStringLiteral("fraisLivraisonSupp")]).value_or(0);
            valeurs.unity = _texte(ligne[QStringLiteral("unite")]);
            valeurs.unitPriceRatio = _parseDouble(ligne[QStringLiteral("prixUnitaire")]).value_or(0);
            valeurs.lowStockThreshold = _parseInt(ligne[QStringLiteral("seuilStockBas")]);
            valeurs.lowStockAlert = _parseBool(ligne[QStringLiteral("alerteStockBas")]).value_or(false);
            valeurs.location = _texte(ligne[QStringLiteral("emplacement")]);
            valeurs.outOfStock = _parseInt(ligne[QStringLiteral("actionRupture")]).value_or(2);
            valeurs.isVirtual = _parseBool(ligne[QStringLiteral("produitVirtuel")]).value_or(false);
            valeurs.customizable = _parseInt(ligne[QStringLiteral("personnalisable")]).value_or(0);
            valeurs.uploadableFiles = _parseInt(ligne[QStringLiteral("fichiersUpload")]).value_or(0);
            valeurs.textFields = _parseInt(ligne[QStringLiteral("champsTexte")]).value_or(0);
            valeurs.advancedStockManagement = _parseBool(ligne[QStringLiteral("gestionStockAvancee")]).value_or(false);
            valeurs.dateDisponibilite = _parseDate(ligne[QStringLiteral("dateDisponibilite")]);
            valeurs.condition = _texte(ligne[QStringLiteral("condition")]).value_or(QStringLiteral("new"));
            valeurs.visibility = _texte(ligne[QStringLiteral("visibilite")]).value_or(QStringLiteral("both"));
            valeurs.shopIds = idsBoutiques(ligne);
            valeurs.idCategorieDefaut = defaut.id;
            valeurs.idMarque = idMarque;
            valeurs.idFournisseur = idFournisseur;
            // When the name came from the plain "nom" column and no language has one, the list is
            // empty and the field is left as NouveauProduit sets it, with valeurs.nom carrying the
            // name.
            if (!traductions.isEmpty())
                valeurs.langues = traductions;
            const Produit cree = co_await service->ajouterProduit(valeurs);
            idProduit = cree.idProduit;
        }

        // 10. Specific price, images and features: what the shop refuses of them is said on the
        // row, the product itself being written.
        if (const std::optional<QString> prix = co_await _gererDiscountsProduit(idProduit, ligne))
            avertissements.append(*prix);
        // Like the discount before it and the features after it, this step catches the errors of
        // its service calls and returns them as text. A refused image therefore does not prevent
        // the features from being written.
        if (const std::optional<QString> images = co_await _gererImagesImport(idProduit, ligne, service))
            avertissements.append(*images);
        if (const std::optional<QString> refus = co_await _gererCaracteristiquesImport(idProduit, caracteristiques.elements))
            avertissements.append(*refus);

        // 11. Result.
        if (avertissements.isEmpty())
            co_return ResultatImportLigne::reussi();
        // Warnings are joined with ", ", while those about images arrive as a single entry already
        // joined with " | ", which keeps them together in the final text.
        co_return ResultatImportLigne::succesAvecAvertissement(avertissements.join(QStringLiteral(", ")));
    } catch (...) {
        // Receives what the steps above let through: lookups, brand or supplier creation, the
        // product write, a product not found. C++ does not allow co_await inside a handler, so
        // only plain calls can be made here. The result carries the error text without the
        // warnings gathered so far.
        const QString texte = HelperErreurApi::extraireMessageErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.produit_echec"), {{QStringLiteral("erreur"), texte}}), source,
                       std::nullopt, texte);
        co_return ResultatImportLigne::echec(texte);
    }
}

// Applies the row to a stored product in one write. It reads the product, collects the filled
// columns, settles the quantity, merges the texts by language, then hands everything to
// modifierProduitImport. The return value lists the warnings; an unknown product is thrown. The
// parameters are taken by value so that they last across the awaits.
QCoro::Task<QStringList> HelperImportEntites::_modifierChampsProduit(std::shared_ptr<ServiceProduits> service,
                                                                     qint64 id, DonneesImportLigne ligne,
                                                                     QList<ProduitLangue> traductions,
                                                                     std::optional<qint64> idFournisseur,
                                                                     std::optional<qint64> idMarque)
{
    // Read before anything is prepared, because the stored quantity, combinations and texts decide
    // what is sent.
    const std::optional<Produit> produit = co_await service->lireProduitParId(id);
    // Gone from the shop: said, rather than a row reported updated that changed nothing.
    if (!produit)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.produit_introuvable"), {{QStringLiteral("id"), id}}));

    QStringList avertissements;
    Ligne changements;
    for (const auto& [cle, lecture] : champsMiseAJour()) {
        const std::optional<QVariant> valeur = ligne[cle];
        // An empty cell means "leave as it is", so the column gets no entry among the changes. A
        // field therefore cannot be emptied through the import.
        if (_texte(valeur).value_or(QString()).isEmpty())
            continue;
        // A filled cell that does not parse still gets its key, with an invalid QVariant as value.
        changements.inserer(cle, lireChampImport(valeur, lecture));
    }
    // The quantity of a product with combinations is the sum of theirs, which the shop keeps
    // itself: the row's is never written, and said when it differs. An unchanged quantity is
    // not written either: the shop may refuse a stock write it has no need of.
    const QString cleStock = QStringLiteral("stock");
    // Looked up in the changes rather than in the row, so the block is skipped when the cell was
    // empty or did not read as an integer.
    if (const std::optional<qint64> quantite = _parseInt(changements.chercher(cleStock))) {
        if (!produit->declinaisons.isEmpty()) {
            changements.retirer(cleStock);
            // Example: combinations holding 3, 4 and 5 add up to 12. A row saying 10 gets a
            // warning with both numbers, a row saying 12 gets none, and in both cases the quantity
            // has already been taken out of the changes.
            qint64 somme = 0;
            for (const DeclinaisonProduit& d : produit->declinaisons)
                somme += d.stock;
            if (*quantite != somme)
                avertissements.append(traduire(QStringLiteral("import.quantite_declinaisons"),
                                               {{QStringLiteral("quantite"), *quantite}, {QStringLiteral("somme"), somme}}));
        } else if (*quantite == produit->stock) {
            // A row saying 7 for a product that has 7 drops the key. If it was the only change,
            // the set becomes empty and no field values are sent at all.
            changements.retirer(cleStock);
        }
    }
    // Added only when resolved, so a brand that was not found leaves the stored one in place
    // instead of clearing it. The supplier follows the same rule.
    if (idMarque)
        changements.inserer(QStringLiteral("marque"), *idMarque);
    if (idFournisseur)
        changements.inserer(QStringLiteral("fournisseur"), *idFournisseur);

    // The list sent covers the stored languages as well as the imported ones. With 1 and 2 stored
    // and 2 and 3 in the row, 1 goes out as stored, 2 is merged and 3 is added by the second loop.
    QList<ProduitLangue> langues;
    QSet<qint64> connues;
    for (const ProduitLangue& existante : produit->langues) {
        connues.insert(existante.idLangue);
        const auto importee = std::find_if(traductions.cbegin(), traductions.cend(),
                                           [&existante](const ProduitLangue& t) { return t.idLangue == existante.idLangue; });
        // Without an imported record for this language, the stored one is passed on unchanged so
        // that the list stays complete.
        langues.append(importee == traductions.cend() ? existante : fusionnerLangue(existante, *importee));
    }
    // Taken by copy because the record is completed before it is added. Languages already merged
    // above are skipped, otherwise they would appear twice.
    for (ProduitLangue t : traductions) {
        if (connues.contains(t.idLangue))
            continue;
        // Replaces the 0 set by construireTraductionsProduit, which did not know the product.
        t.idProduit = id;
        // A language the product had no text in takes its link rewrite from its name.
        if (t.urlReecrite.isEmpty())
            t.urlReecrite = HelperTexte::genererSlug(t.nom);
        langues.append(t);
    }
    // Nothing to change is expressed as nullopt, not as an empty set; the same goes for the texts,
    // which are empty only when neither the product nor the row has any.
    const std::optional<Ligne> valeurs = changements.estVide() ? std::nullopt : std::optional<Ligne>(changements);
    const std::optional<QList<ProduitLangue>> textes =
        langues.isEmpty() ? std::nullopt : std::optional<QList<ProduitLangue>>(langues);
    // A returned text is a refusal of the quantity: it becomes a warning and the row still counts
    // as updated. An exception from this call is not caught here and makes the whole row fail in
    // importerProduit.
    if (const std::optional<QString> refus = co_await service->modifierProduitImport(valeurs, textes, *produit))
        avertissements.append(traduire(QStringLiteral("import.stock_echec"),
                                       {{QStringLiteral("id"), id},
                                        {QStringLiteral("erreur"), HelperErreurApi::extraireMessageErreur(*refus)}}));
    co_return avertissements;
}

// Creates or replaces the product's general specific price from the discount columns. Returns
// nullopt when there is nothing to do or all went well, otherwise a warning: the product is
// already written by then, so an error here must not turn the row into a failure.
QCoro::Task<std::optional<QString>> HelperImportEntites::_gererDiscountsProduit(qint64 id, DonneesImportLigne ligne)
{
    const std::optional<double> montant = _parseDouble(ligne[QStringLiteral("discountAmount")]);
    const std::optional<double> pourcentage = _parseDouble(ligne[QStringLiteral("discountPercent")]);
    // An amount and a percentage that are both missing, unreadable or 0 mean no discount. A
    // specific price the product already has is then left alone, not deleted.
    if (!(montant && *montant != 0) && !(pourcentage && *pourcentage != 0))
        co_return std::nullopt;
    try {
        // The end counts from the import, not from the start.
        const DateHeure maintenant = DateHeure::maintenant();
        PrixSpecial prix;
        prix.idProduit = id;
        prix.price = -1;
        prix.fromQuantity = 1;
        prix.reductionTax = true;
        prix.from = _parseDate(ligne[QStringLiteral("discountFrom")]).value_or(maintenant);
        // Example: a row whose discount starts in 60 days and names no end gets one 365 days from
        // now, and so lasts 305 days.
        prix.to = _parseDate(ligne[QStringLiteral("discountTo")]).value_or(maintenant.ajouterSecondes(secondesParAn));
        // A positive amount wins when both columns are filled: 5 as amount and 10 as percentage
        // gives a reduction of 5 of type "amount", and the percentage is ignored.
        if (montant && *montant > 0) {
            prix.reduction = *montant;
            prix.reductionType = QStringLiteral("amount");
        } else {
            prix.reduction = pourcentage.value_or(0);
            prix.reductionType = QStringLiteral("percentage");
        }
        const std::shared_ptr<ServicePrixSpeciaux> service = obtenirInstance<ServicePrixSpeciaux>();
        const QList<PrixSpecial> existants = co_await service->obtenirPrixSpeciauxProduit(id);
        // Looks for a price tied to no combination, group or customer. Those aimed at one of the
        // three are not touched, and if several general ones exist, the first in the list is
        // taken.
        const auto general = std::find_if(existants.cbegin(), existants.cend(), [](const PrixSpecial& p) {
            return p.idDeclinaison == 0 && p.idGroup == 0 && p.idCustomer == 0;
        });
        if (general == existants.cend()) {
            co_await service->ajouterPrixSpecial(prix);
        } else {
            // Reusing the stored id makes a repeated import update the same price instead of
            // adding another. Shop, currency and country come from the stored record because the
            // row has no say on them; the default values of the new object would otherwise change
            // where the price applies. The dates, the starting quantity and the reduction are
            // replaced.
            prix.idSpecificPrice = general->idSpecificPrice;
            prix.idShop = general->idShop;
            prix.idCurrency = general->idCurrency;
            prix.idCountry = general->idCountry;
            co_await service->modifierPrixSpecial(prix);
        }
    } catch (...) {
        // A failure is logged and returned as a warning, which importerProduit adds to those of
        // the row.
        const QString texte = HelperErreurApi::extraireMessageErreur(std::current_exception());
        const QString avertissement =
            traduire(QStringLiteral("import.discount_echec"), {{QStringLiteral("id"), id}, {QStringLiteral("erreur"), texte}});
        _debug->avertissement(avertissement, source);
        co_return avertissement;
    }
    co_return std::nullopt;
}

// Sends the row's images to the product, after removing the existing ones if the row asks for it.
// Returns the problems met as one text, or nullopt. Each image is tried on its own, so a bad entry
// costs only itself.
QCoro::Task<std::optional<QString>> HelperImportEntites::_gererImagesImport(qint64 id, DonneesImportLigne ligne,
                                                                             std::shared_ptr<ServiceProduits> service)
{
    // An empty column ends the method before the removal flag is read, so a row that asks for
    // removal but lists no image deletes nothing.
    const QString texte = _texte(ligne[QStringLiteral("imagesUrls")]).value_or(QString());
    if (texte.isEmpty())
        co_return std::nullopt;
    // Images go through the web service only. In the other mode a single warning stands for the
    // whole column.
    if (!methodeParApi(TypeOperation::ajouterProduit)) {
        const QString avertissement = traduire(QStringLiteral("import.image_api_seulement"));
        _debug->avertissement(avertissement, source);
        co_return avertissement;
    }
    QStringList avertissements;
    // Logs and collects in one step, so that what the row reports and what the log holds stay the
    // same.
    const auto avertir = [this, &avertissements](const QString& message) {
        _debug->avertissement(message, source);
        avertissements.append(message);
    };
    try {
        if (_parseBool(ligne[QStringLiteral("supprimerImagesExistantes")]).value_or(false)) {
            std::optional<Produit> produit = co_await service->lireProduitParId(id);
            // A copy of the ids, because produit is replaced inside the loop by the version read
            // back after each removal.
            const QList<QString> idsImages = produit ? produit->idsImages : QList<QString>();
            for (const QString& idImage : idsImages) {
                // An id that is not a number cannot be passed to the removal call, so it is
                // skipped.
                const std::optional<qint64> n = entierImport(idImage);
                if (!n || !produit)
                    continue;
                // The product returned becomes the base for the next removal. When none is
                // returned, the previous one goes on being used.
                const std::optional<Produit> relu = co_await service->supprimerImageProduit(*produit, *n);
                if (relu)
                    produit = relu;
            }
        }
        const QStringList entrees = entreesListe(texte);
        // Read again after the removals, so that the uploads start from the product as it is now.
        // If it is not found there is nothing to attach the images to.
        const std::optional<Produit> produit = co_await service->lireProduitParId(id);
        if (!produit)
            co_return std::nullopt;
        for (const QString& entree : entrees) {
            // Declared outside the inner try so that the cleanup after it can see the path whether
            // the upload succeeded or threw.
            std::optional<QString> temporaire;
            try {
                // An entry is resolved with the help of the row's folder. Only a downloaded file
                // is marked as temporary; a file that was already on disk must not be deleted
                // after the upload.
                const ImageResolue image = co_await _resoudreImage(entree, ligne.dossier);
                if (image.telechargee)
                    temporaire = image.chemin;
                const bool envoyee = co_await service->uploaderImageProduit(*produit, image.chemin);
                if (!envoyee)
                    avertir(echecImage(entree, QStringLiteral("Upload échoué")));
            } catch (const ImageIntrouvable& introuvable) {
                // This handler must come before the catch-all, which has to be last. The exception
                // brings its own complete text, so it is not wrapped by echecImage.
                avertir(introuvable.texte());
            } catch (...) {
                avertir(echecImage(entree, HelperErreurApi::extraireMessageErreur(std::current_exception())));
            }
            // Runs after success and failure alike, since both handlers above let the loop
            // continue. Without it each downloaded image would leave its file behind.
            if (temporaire)
                QFile::remove(*temporaire);
        }
    } catch (...) {
        // Reached by errors outside a single upload, such as a failed removal or product read. The
        // images not yet tried are then given up, and the warnings already collected are kept.
        avertir(traduire(QStringLiteral("import.images_echec"),
                         {{QStringLiteral("id"), id},
                          {QStringLiteral("erreur"), HelperErreurApi::extraireMessageErreur(std::current_exception())}}));
    }
    if (avertissements.isEmpty())
        co_return std::nullopt;
    co_return avertissements.join(QStringLiteral(" | "));
}

// Finds or creates each feature and its value, then links them to the product in one call.
// Matching by name comes first so that an import does not duplicate what the shop has. Returns
// nullopt on success or with no elements, otherwise a warning.
QCoro::Task<std::optional<QString>> HelperImportEntites::_gererCaracteristiquesImport(
    qint64 id, QList<ColonneCaracteristiques::Element> elements)
{
    if (elements.isEmpty())
        co_return std::nullopt;
    try {
        const std::shared_ptr<ServiceCaracteristiques> service = obtenirInstance<ServiceCaracteristiques>();
        const ServiceCaracteristiques::OptionsLecture lecture;
        QList<GroupeCaracteristique> caracteristiques = co_await service->obtenirCaracteristiques(lecture);
        QList<CaracteristiqueProduit> liens;
        // as_const makes the loop use const iterators, so the Qt list is not detached and copied.
        for (const ColonneCaracteristiques::Element& element : std::as_const(elements)) {
            const QString& nom = element.nom;
            const QString& valeur = element.valeur;
            const qint64 position = element.position;
            const bool personnalisee = element.personnalisee;

            // Compares without regard to case, first with the feature's main name, then with its
            // name in each language, so "couleur" finds "Couleur" and a translated name is
            // recognised too.
            const auto memeNom = [&nom](const GroupeCaracteristique& c) {
                if (c.nomCaracteristique.toLower() == nom.toLower())
                    return true;
                return std::any_of(c.languesCaracteristique.cbegin(), c.languesCaracteristique.cend(),
                                   [&nom](const CaracteristiqueLangue& l) { return l.nom.toLower() == nom.toLower(); });
            };
            std::optional<GroupeCaracteristique> caracteristique;
            if (const auto it = std::find_if(caracteristiques.cbegin(), caracteristiques.cend(), memeNom);
                it != caracteristiques.cend())
                caracteristique = *it;
            if (!caracteristique) {
                const qint64 idCree = co_await service->ajouterCaracteristique(nom, position);
                // The creation returns only an id, while the steps below need the full record. The
                // list is read again with a forced synchronisation so that the new feature is in
                // it.
                const ServiceCaracteristiques::OptionsLecture forcee{.forcerSynchronisation = true};
                const QList<GroupeCaracteristique> relues = co_await service->obtenirCaracteristiques(forcee);
                const auto it = std::find_if(relues.cbegin(), relues.cend(), [idCree](const GroupeCaracteristique& c) {
                    return c.idCaracteristique == idCree;
                });
                // Without its record the element cannot be linked, so it is left out and the next
                // one is handled.
                if (it == relues.cend())
                    continue;
                caracteristique = *it;
            }

            // Same comparison as for the names, limited to the values of the feature found.
            const auto memeValeur = [&valeur](const ValeurCaracteristique& v) {
                if (v.valeur.toLower() == valeur.toLower())
                    return true;
                return std::any_of(v.languesValeur.cbegin(), v.languesValeur.cend(),
                                   [&valeur](const ValeurCaracteristiqueLangue& l) { return l.valeur.toLower() == valeur.toLower(); });
            };
            CaracteristiqueProduit lien;
            lien.idFeature = caracteristique->idCaracteristique;
            lien.nomFeature = caracteristique->nomCaracteristique;
            if (const auto it = std::find_if(caracteristique->valeurs.cbegin(), caracteristique->valeurs.cend(), memeValeur);
                it != caracteristique->valeurs.cend()) {
                // An existing value is reused with the shop's own spelling: "rouge" in the row is
                // linked as "Rouge" if that is what is stored. The custom flag of the element
                // plays no part in this case.
                lien.idValeurFeature = it->idValeurCaracteristique;
                lien.valeurFeature = it->valeur;
            } else {
                // No match: the value is added under this feature, and the custom flag is used
                // here alone. The link then carries the text as the row writes it.
                const ServiceCaracteristiques::ValeurAjoutee ajoutee =
                    co_await service->ajouterValeur(caracteristique->idCaracteristique, valeur, personnalisee);
                lien.idValeurFeature = ajoutee.idValeur;
                lien.valeurFeature = valeur;
            }
            liens.append(lien);
        }
        // The links are sent together once all elements are resolved. With none there is no call,
        // so the product's features are not touched.
        if (!liens.isEmpty()) {
            const std::shared_ptr<ServiceProduits> produits = obtenirInstance<ServiceProduits>();
            co_await produits->modifierCaracteristiquesProduit(liens, id);
        }
    } catch (...) {
        // An error on one element ends the loop before the linking call, so none of the row's
        // features is linked, even those already resolved. The product itself stays written and
        // the row reports the warning.
        const QString erreur = HelperErreurApi::extraireMessageErreur(std::current_exception());
        const QString avertissement = traduire(QStringLiteral("import.caracteristiques_echec"),
                                               {{QStringLiteral("id"), id}, {QStringLiteral("erreur"), erreur}});
        _debug->avertissement(avertissement, source);
        co_return avertissement;
    }
    co_return std::nullopt;
}
