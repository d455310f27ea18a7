/*
 * Describes each kind of exportable entity as a table and runs the export from the options dialog
 * to the written file. Each pour… method builds a definition: headers, a function making the row
 * of one element and readers for the translated columns. _exporter asks for the options and the
 * other languages, _exporterTable builds the rows slice by slice and checks them against the
 * workbook's cell limit, and _ecrire asks for the path and writes. The user can step out at each
 * dialog, which gives false; an empty source or a failed write throws.
 */
#include "services/utils/service_export.h"

#include "config/exceptions.h"
#include "entites/categorie.h"
#include "entites/fournisseur.h"
#include "entites/groupe_attribut.h"
#include "entites/groupe_caracteristique.h"
#include "entites/marque.h"
#include "entites/produit.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/helper_images.h"
#include "services/utils/colonne_caracteristiques.h"
#include "services/utils/ecriture_export.h"
#include "services/utils/options_export.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QUrl>

namespace {

QString decimal(double valeur)
{
    // Six decimals with a point, whatever the locale: 12.5 gives "12.500000".
    return QString::number(valeur, 'f', 6);
}

QString drapeau(bool valeur)
{
    return valeur ? QStringLiteral("1") : QStringLiteral("0");
}

QString entier(qint64 valeur)
{
    return QString::number(valeur);
}

QString optionnel(const std::optional<QString>& texte)
{
    return texte.value_or(QString());
}

QString optionnel(const std::optional<qint64>& valeur)
{
    // An absent number leaves the cell empty, so it is not mistaken for a real 0.
    return valeur ? QString::number(*valeur) : QString();
}

QString dateExport(const std::optional<DateHeure>& date)
{
    if (!date)
        return QString();
    // Year, month and day are padded so that the text has a fixed width: 5 March 2025 gives
    // "2025-03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(date->annee(), 4, 10, QChar(u'0'))
        .arg(date->mois(), 2, 10, QChar(u'0'))
        .arg(date->jour(), 2, 10, QChar(u'0'));
}

// Only the scheme, host, port and path of the shop's address: a key or a query in a server's
// address must never land in an exported file. Empty when there is no usable address.
QString urlBasePropre(const std::optional<QString>& urlBase)
{
    if (!urlBase || urlBase->trimmed().isEmpty())
        return QString();
    const QUrl url(urlBase->trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // The address is rebuilt from chosen parts instead of being stripped, so user info, query and
    // fragment are left behind without having to be named.
    QUrl propre;
    propre.setScheme(url.scheme());
    propre.setHost(url.host());
    // When the address gives no port, port() is -1 and setting -1 leaves the port unset.
    propre.setPort(url.port());
    QString chemin = url.path();
    // Removes all the trailing slashes, not just one: "/shop//" becomes "/shop", and "/" becomes
    // an empty path.
    while (chemin.endsWith(u'/'))
        chemin.chop(1);
    propre.setPath(chemin);
    return HelperImages::lireUrlBaseSansApi(propre.toString());
}

QString urlsImages(const QList<QString>& ids, const QString& base)
{
    // Without a usable base no image column is filled; the column itself stays, with an empty
    // cell.
    if (base.isEmpty())
        return QString();
    QStringList urls;
    for (const QString& id : ids) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        // An id that is not a whole number or is negative is skipped and the others keep their
        // order: "12", "x" and "-3" leave the address of image 12 alone.
        if (ok && n >= 0)
            urls.append(HelperImages::construireUrlImageProduit(n, std::nullopt, base));
    }
    return urls.join(u',');
}

QString urlImageSimple(qint64 id, const QString& code, const QString& base)
{
    return base.isEmpty() ? QString() : HelperImages::construireUrlImageSimple(id, code, base);
}

// The reader of each multilingual label, for one language.
template <typename T>
using Lecteurs = QList<std::pair<QString, std::function<QString(const T&, qint64)>>>;

// Turns the list of readers into one function that looks a label up and reads the element in the
// given language. The list is moved into the closure, since the function outlives the pour… method
// that built it.
template <typename T>
std::function<QString(const T&, const QString&, qint64)> traduitePar(Lecteurs<T> lecteurs)
{
    return [lecteurs = std::move(lecteurs)](const T& e, const QString& label, qint64 langue) {
        // A plain scan in list order is enough for a dozen labels at most; the first equal label
        // wins.
        for (const auto& [l, lire] : lecteurs) {
            if (l == label)
                return lire(e, langue);
        }
        // A label without a reader gives an empty cell, so a misspelt label shows as an empty
        // column and not as an error.
        return QString();
    };
}

// Taking the labels from the same list as the readers keeps the two in step: a reader added to the
// list brings its column for the other languages with it.
template <typename T>
QStringList labelsDe(const Lecteurs<T>& lecteurs)
{
    QStringList labels;
    for (const auto& entree : lecteurs)
        labels.append(entree.first);
    return labels;
}

// The singular word of an export's entities among the translated entity names.
QString cleEntiteSinguliere(const QString& nomEntite)
{
    static const QHash<QString, QString> cles{
        {QStringLiteral("produits"), QStringLiteral("produit_singulier")},
        {QStringLiteral("declinaisons"), QStringLiteral("declinaison_singulier")},
        {QStringLiteral("categories"), QStringLiteral("categorie_singulier")},
        {QStringLiteral("marques"), QStringLiteral("marque_singulier")},
        {QStringLiteral("fournisseurs"), QStringLiteral("fournisseur_singulier")},
        {QStringLiteral("groupes_attributs"), QStringLiteral("groupe_attribut_singulier")},
        {QStringLiteral("valeurs_attributs"), QStringLiteral("valeur_attribut_singulier")},
        {QStringLiteral("groupes_caracteristiques"), QStringLiteral("groupe_caracteristique_singulier")},
        {QStringLiteral("valeurs_caracteristiques"), QStringLiteral("valeur_caracteristique_singulier")}};
    // An unknown entity name gives an empty text, so a new kind of export needs its entry in this
    // table to be named in the message of _raisonTropLong.
    return cles.value(nomEntite);
}

QString erreurTraduite(const QString& cle, std::exception_ptr erreur)
{
    return traduire(cle, {{QStringLiteral("details"), texteErreur(erreur)}});
}

} // namespace

// Compares exact types, so an element of another type is refused with an exception that names the
// export.
void ServiceExport::verifierType(const std::type_info& type) const
{
    if (std::type_index(type) != _type)
        throw ErreurSimple(QStringLiteral("export des %1 : type d'élément inattendu").arg(_nomEntite));
}

QString ServiceExport::nomFichier(const QString& extension) const
{
    // For instance "products_export_2025-03-05.csv", with the local date of the day the name is
    // asked for.
    return _prefixe + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + u'.' + extension;
}

// Sets up the product table. The language and the cleaned address are captured by value in the row
// function, because the definition goes on being used long after this call has returned.
ServiceExport ServiceExport::pourProduits(qint64 idLangue, std::optional<QString> urlBase)
{
    const QString base = urlBasePropre(urlBase);
    // The order of this list is the order of the columns added for each further language; it does
    // not have to match the position of the same labels in the headers.
    const Lecteurs<Produit> lecteurs{
        {QStringLiteral("Name *"), [](const Produit& p, qint64 l) { return p.lireNom(l); }},
        {QStringLiteral("Summary"), [](const Produit& p, qint64 l) { return p.lireDescriptionCourte(l); }},
        {QStringLiteral("Description"), [](const Produit& p, qint64 l) { return p.lireDescription(l); }},
        {QStringLiteral("Meta title"), [](const Produit& p, qint64 l) { return p.lireMetaTitre(l); }},
        {QStringLiteral("Meta keywords"), [](const Produit& p, qint64 l) { return p.lireMetaMotsCles(l); }},
        {QStringLiteral("Meta description"), [](const Produit& p, qint64 l) { return p.lireMetaDescription(l); }},
        {QStringLiteral("URL rewritten"), [](const Produit& p, qint64 l) { return p.lireUrlReecrite(l); }},
        {QStringLiteral("Text when in stock"), [](const Produit& p, qint64 l) { return p.lireTexteDisponible(l); }},
        {QStringLiteral("Text when backorder allowed"), [](const Produit& p, qint64 l) { return p.lireTexteIndisponible(l); }},
        {QStringLiteral("Delivery time of in-stock products"),
         [](const Produit& p, qint64 l) { return p.lireDelaiLivraisonStock(l); }},
        {QStringLiteral("Delivery time of out-of-stock products with allowed orders"),
         [](const Produit& p, qint64 l) { return p.lireDelaiLivraisonRupture(l); }},
    };
    // The headers and the row below are matched by position only: a column added, removed or moved
    // here needs the same change in the row function, or the following cells land under the wrong
    // title.
    const QStringList entetes{
        QStringLiteral("Product ID"), QStringLiteral("Active (0/1)"), QStringLiteral("Name *"),
        QStringLiteral("Categories (x,y,z...)"), QStringLiteral("Price tax excluded"), QStringLiteral("Wholesale price"),
        QStringLiteral("Reference #"), QStringLiteral("EAN13"), QStringLiteral("UPC"), QStringLiteral("Ecotax"),
        QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Depth"), QStringLiteral("Weight"),
        QStringLiteral("Quantity"), QStringLiteral("Minimal quantity"), QStringLiteral("Low stock level"),
        QStringLiteral("Stock location"), QStringLiteral("Additional shipping cost"), QStringLiteral("Unity"),
        QStringLiteral("Unit price"), QStringLiteral("Summary"), QStringLiteral("Description"), QStringLiteral("Meta title"),
        QStringLiteral("Meta keywords"), QStringLiteral("Meta description"), QStringLiteral("URL rewritten"),
        QStringLiteral("Text when in stock"), QStringLiteral("Text when backorder allowed"),
        QStringLiteral("Delivery time of in-stock products"),
        QStringLiteral("Delivery time of out-of-stock products with allowed orders"), QStringLiteral("Condition"),
        QStringLiteral("Visibility"), QStringLiteral("Feature(Name:Value:Position)"), QStringLiteral("Image URLs (x,y,z...)")};
    return definir<Produit>(
        QStringLiteral("produits"), QStringLiteral("products_export_"), entetes, labelsDe(lecteurs),
        [idLangue, base](const Produit& p) {
            // The categories column receives the default category alone, empty when there is none.
            // Absent optional values also give empty cells, which keeps the later columns in their
            // places.
            return QStringList{entier(p.idProduit), drapeau(p.active), p.lireNom(idLangue), optionnel(p.idCategorieDefaut),
                               decimal(p.prix), decimal(p.prixAchat), optionnel(p.reference), optionnel(p.ean13),
                               optionnel(p.upc), decimal(p.ecotax), decimal(p.largeur), decimal(p.hauteur),
                               decimal(p.profondeur), decimal(p.poids), entier(p.stock), entier(p.minimalQuantity),
                               optionnel(p.lowStockThreshold), optionnel(p.location), decimal(p.additionalShippingCost),
                               optionnel(p.unity), decimal(p.unitPriceRatio), p.lireDescriptionCourte(idLangue),
                               p.lireDescription(idLangue), p.lireMetaTitre(idLangue), p.lireMetaMotsCles(idLangue),
                               p.lireMetaDescription(idLangue), p.lireUrlReecrite(idLangue), p.lireTexteDisponible(idLangue),
                               p.lireTexteIndisponible(idLangue), p.lireDelaiLivraisonStock(idLangue),
                               p.lireDelaiLivraisonRupture(idLangue), p.condition, p.visibility,
                               ColonneCaracteristiques::ecrire(p.caracteristiques), urlsImages(p.idsImages, base)};
        },
        traduitePar(lecteurs));
}

// Sets up the combination table. It has no translated columns, so the label list and the reader
// passed to definir are empty and a request for all languages adds nothing.
ServiceExport ServiceExport::pourDeclinaisons(QMap<qint64, GroupeAttribut> groupes, std::optional<QString> urlBase)
{
    const QString base = urlBasePropre(urlBase);
    const QStringList entetes{
        QStringLiteral("Product ID*"), QStringLiteral("Attribute (Name:Type:Position)*"),
        QStringLiteral("Value (Value:Position)*"), QStringLiteral("Supplier reference"), QStringLiteral("Reference"),
        QStringLiteral("EAN13"), QStringLiteral("UPC"), QStringLiteral("Wholesale price"), QStringLiteral("Impact on price"),
        QStringLiteral("Ecotax"), QStringLiteral("Quantity"), QStringLiteral("Minimal quantity"),
        QStringLiteral("Low stock level"), QStringLiteral("Impact on weight"), QStringLiteral("Default (0 = No, 1 = Yes)"),
        QStringLiteral("Combination available date"), QStringLiteral("Image position"),
        QStringLiteral("Image URLs (x,y,z...)"), QStringLiteral("Image alt texts (x,y,z...)"),
        QStringLiteral("ID / Name of shop")};
    // The groups are captured by value; QMap shares its data until one side changes, so this does
    // not copy each group.
    return definir<DeclinaisonProduit>(
        QStringLiteral("declinaisons"), QStringLiteral("combinations_export_"), entetes, {},
        [groupes, base](const DeclinaisonProduit& d) {
            // Both lists get one entry per attribute in the same order, so the nth value belongs
            // to the nth attribute once they are joined.
            QStringList attributs;
            QStringList valeurs;
            for (const AttributProduit& a : d.attributs) {
                // A group missing from the map does not stop the row: its type is written as
                // "select" and its position as 0, as in "Taille:select:0".
                const auto groupe = groupes.constFind(a.idGroupeAttribut);
                const bool connu = groupe != groupes.constEnd();
                const QString type = connu && !groupe->typeGroupe.isEmpty() ? groupe->typeGroupe : QStringLiteral("select");
                attributs.append(a.nomGroupeAttribut + u':' + type + u':' + entier(connu ? groupe->positionGroupe : 0));
                // Stays 0 when the group is unknown or does not list the value; otherwise the
                // value's own position is used, so "Rouge" at position 2 gives "Rouge:2".
                qint64 position = 0;
                if (connu) {
                    for (const ValeurAttribut& v : groupe->valeurs) {
                        if (v.idValeurAttribut == a.idAttribut) {
                            position = v.position;
                            break;
                        }
                    }
                }
                valeurs.append(a.nomAttribut + u':' + entier(position));
            }
            // Image position, alt texts and shop have no source here. Their empty cells hold the
            // places of these headers and must stay for the row to line up.
            return QStringList{entier(d.idProduit), attributs.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")),
                               d.referenceFournisseur, d.reference, d.ean13, d.upc, decimal(d.prixAchat),
                               decimal(d.prixAjout), decimal(d.ecotax), entier(d.stock), entier(d.quantiteMinimale),
                               entier(d.seuilStockBas), decimal(d.poids), drapeau(d.estParDefaut),
                               dateExport(d.dateDisponibilite), QString(), urlsImages(d.idsImages, base), QString(),
                               QString()};
        },
        {});
}

// Sets up the category table. The name is among the readers, so each further language gets its own
// name column next to the descriptions, metas and address text.
ServiceExport ServiceExport::pourCategories(qint64 idLangue, std::optional<QString> urlBase)
{
    const QString base = urlBasePropre(urlBase);
    const Lecteurs<Categorie> lecteurs{
        {QStringLiteral("Name *"), [](const Categorie& c, qint64 l) { return c.lireNom(l); }},
        {QStringLiteral("Description"), [](const Categorie& c, qint64 l) { return c.lireDescription(l); }},
        {QStringLiteral("Meta title"), [](const Categorie& c, qint64 l) { return c.lireMetaTitre(l); }},
        {QStringLiteral("Meta keywords"), [](const Categorie& c, qint64 l) { return c.lireMetaMotsCles(l); }},
        {QStringLiteral("Meta description"), [](const Categorie& c, qint64 l) { return c.lireMetaDescription(l); }},
        {QStringLiteral("URL rewritten"), [](const Categorie& c, qint64 l) { return c.lireUrlReecrite(l); }},
    };
    const QStringList entetes{QStringLiteral("Category ID"), QStringLiteral("Active (0/1)"), QStringLiteral("Name *"),
                              QStringLiteral("Parent category"), QStringLiteral("Root category (0/1)"),
                              QStringLiteral("Description"), QStringLiteral("Meta title"), QStringLiteral("Meta keywords"),
                              QStringLiteral("Meta description"), QStringLiteral("URL rewritten"), QStringLiteral("Image URL"),
                              QStringLiteral("Position")};
    return definir<Categorie>(
        QStringLiteral("categories"), QStringLiteral("categories_export_"), entetes, labelsDe(lecteurs),
        [idLangue, base](const Categorie& c) {
            // The image address is built from the category's id and the code "c"; nothing here
            // checks that the category has an image.
            return QStringList{entier(c.idCategorie), drapeau(c.active), c.lireNom(idLangue), entier(c.idParent),
                               drapeau(c.estCategorieRacine), c.lireDescription(idLangue), c.lireMetaTitre(idLangue),
                               c.lireMetaMotsCles(idLangue), c.lireMetaDescription(idLangue), c.lireUrlReecrite(idLangue),
                               urlImageSimple(c.idCategorie, QStringLiteral("c"), base), entier(c.position)};
        },
        traduitePar(lecteurs));
}

// Sets up the brand table. The name is a single text without languages, which is why it appears in
// the headers but not among the readers.
ServiceExport ServiceExport::pourMarques(qint64 idLangue, std::optional<QString> urlBase)
{
    const QString base = urlBasePropre(urlBase);
    const Lecteurs<Marque> lecteurs{
        {QStringLiteral("Description"), [](const Marque& m, qint64 l) { return m.lireDescription(l); }},
        {QStringLiteral("Short description"), [](const Marque& m, qint64 l) { return m.lireDescriptionCourte(l); }},
        {QStringLiteral("Meta title"), [](const Marque& m, qint64 l) { return m.lireMetaTitre(l); }},
        {QStringLiteral("Meta keywords"), [](const Marque& m, qint64 l) { return m.lireMetaMotsCles(l); }},
        {QStringLiteral("Meta description"), [](const Marque& m, qint64 l) { return m.lireMetaDescription(l); }},
    };
    const QStringList entetes{QStringLiteral("ID"), QStringLiteral("Active (0/1)"), QStringLiteral("Name *"),
                              QStringLiteral("Description"), QStringLiteral("Short description"),
                              QStringLiteral("Meta title"), QStringLiteral("Meta keywords"),
                              QStringLiteral("Meta description"), QStringLiteral("Image URL")};
    return definir<Marque>(
        QStringLiteral("marques"), QStringLiteral("brands_export_"), entetes, labelsDe(lecteurs),
        [idLangue, base](const Marque& m) {
            // The row reads the translated fields directly, in the language given to this method;
            // the readers serve only the columns of further languages.
            return QStringList{entier(m.idMarque), drapeau(m.active), m.nom, m.lireDescription(idLangue),
                               m.lireDescriptionCourte(idLangue), m.lireMetaTitre(idLangue), m.lireMetaMotsCles(idLangue),
                               m.lireMetaDescription(idLangue), urlImageSimple(m.idMarque, QStringLiteral("m"), base)};
        },
        traduitePar(lecteurs));
}

// Sets up the supplier table. No shop address is taken, since none of its columns holds an image.
ServiceExport ServiceExport::pourFournisseurs(qint64 idLangue)
{
    const Lecteurs<Fournisseur> lecteurs{
        {QStringLiteral("Description"), [](const Fournisseur& f, qint64 l) { return f.lireDescription(l); }},
        {QStringLiteral("Meta title"), [](const Fournisseur& f, qint64 l) { return f.lireMetaTitre(l); }},
        {QStringLiteral("Meta keywords"), [](const Fournisseur& f, qint64 l) { return f.lireMetaMotsCles(l); }},
        {QStringLiteral("Meta description"), [](const Fournisseur& f, qint64 l) { return f.lireMetaDescription(l); }},
    };
    const QStringList entetes{QStringLiteral("Supplier ID"), QStringLiteral("Active (0/1)"), QStringLiteral("Name *"),
                              QStringLiteral("Description"), QStringLiteral("Meta title"), QStringLiteral("Meta keywords"),
                              QStringLiteral("Meta description"), QStringLiteral("Phone"), QStringLiteral("Address"),
                              QStringLiteral("City"), QStringLiteral("Postcode"), QStringLiteral("Country ID")};
    return definir<Fournisseur>(
        QStringLiteral("fournisseurs"), QStringLiteral("suppliers_export_"), entetes, labelsDe(lecteurs),
        [idLangue](const Fournisseur& f) {
            // Read once per row. Without a main address the five cells from phone to country are
            // left empty, so the row keeps its twelve columns.
            const std::optional<Adresse> adresse = f.lireAdressePrincipale();
            return QStringList{entier(f.idFournisseur), drapeau(f.active), f.nom, f.lireDescription(idLangue),
                               f.lireMetaTitre(idLangue), f.lireMetaMotsCles(idLangue), f.lireMetaDescription(idLangue),
                               adresse ? optionnel(adresse->phone) : QString(), adresse ? adresse->address1 : QString(),
                               adresse ? adresse->city : QString(), adresse ? optionnel(adresse->postcode) : QString(),
                               adresse ? entier(adresse->idCountry) : QString()};
        },
        traduitePar(lecteurs));
}

// Sets up the attribute group table; both its internal and its public name are repeated for each
// further language.
ServiceExport ServiceExport::pourGroupesAttributs(qint64 idLangue)
{
    const Lecteurs<GroupeAttribut> lecteurs{
        {QStringLiteral("Name *"), [](const GroupeAttribut& g, qint64 l) { return g.lireNomGroupe(l); }},
        {QStringLiteral("Public name"), [](const GroupeAttribut& g, qint64 l) { return g.lireNomPublicGroupe(l); }},
    };
    const QStringList entetes{QStringLiteral("Attribute Group ID"), QStringLiteral("Name *"), QStringLiteral("Public name"),
                              QStringLiteral("Attribute type"), QStringLiteral("Position")};
    return definir<GroupeAttribut>(
        QStringLiteral("groupes_attributs"), QStringLiteral("attribute_groups_export_"), entetes, labelsDe(lecteurs),
        [idLangue](const GroupeAttribut& g) {
            return QStringList{entier(g.idGroupeAttribut), g.lireNomGroupe(idLangue), g.lireNomPublicGroupe(idLangue),
                               g.typeGroupe, entier(g.positionGroupe)};
        },
        traduitePar(lecteurs));
}

// Sets up the attribute value table. A value carries the id of its group, which links its row to
// the table of the groups.
ServiceExport ServiceExport::pourValeursAttributs(qint64 idLangue)
{
    const Lecteurs<ValeurAttribut> lecteurs{
        {QStringLiteral("Name *"), [](const ValeurAttribut& v, qint64 l) { return v.lireNomValeur(l); }},
    };
    const QStringList entetes{QStringLiteral("Attribute ID"), QStringLiteral("Attribute Group ID"), QStringLiteral("Name *"),
                              QStringLiteral("Color"), QStringLiteral("Position")};
    return definir<ValeurAttribut>(
        QStringLiteral("valeurs_attributs"), QStringLiteral("attributes_export_"), entetes, labelsDe(lecteurs),
        [idLangue](const ValeurAttribut& v) {
            // The colour is optional and gives an empty cell when absent.
            return QStringList{entier(v.idValeurAttribut), entier(v.idGroupe), v.lireNomValeur(idLangue),
                               optionnel(v.couleur), entier(v.position)};
        },
        traduitePar(lecteurs));
}

// Sets up the feature table, where the name is the only translated column.
ServiceExport ServiceExport::pourGroupesCaracteristiques(qint64 idLangue)
{
    const Lecteurs<GroupeCaracteristique> lecteurs{
        {QStringLiteral("Name *"), [](const GroupeCaracteristique& g, qint64 l) { return g.lireNomCaracteristique(l); }},
    };
    const QStringList entetes{QStringLiteral("Feature ID"), QStringLiteral("Name *"), QStringLiteral("Position")};
    return definir<GroupeCaracteristique>(
        QStringLiteral("groupes_caracteristiques"), QStringLiteral("features_export_"), entetes, labelsDe(lecteurs),
        [idLangue](const GroupeCaracteristique& g) {
            return QStringList{entier(g.idCaracteristique), g.lireNomCaracteristique(idLangue), entier(g.position)};
        },
        traduitePar(lecteurs));
}

// Sets up the feature value table. Its text column is titled "Value *" and not "Name *", which is
// why _raisonTropLong looks for both titles.
ServiceExport ServiceExport::pourValeursCaracteristiques(qint64 idLangue)
{
    const Lecteurs<ValeurCaracteristique> lecteurs{
        {QStringLiteral("Value *"), [](const ValeurCaracteristique& v, qint64 l) { return v.lireValeur(l); }},
    };
    const QStringList entetes{QStringLiteral("Feature Value ID"), QStringLiteral("Feature ID"), QStringLiteral("Value *"),
                              QStringLiteral("Custom (0/1)")};
    return definir<ValeurCaracteristique>(
        QStringLiteral("valeurs_caracteristiques"), QStringLiteral("feature_values_export_"), entetes, labelsDe(lecteurs),
        [idLangue](const ValeurCaracteristique& v) {
            return QStringList{entier(v.idValeurCaracteristique), entier(v.idCaracteristique), v.lireValeur(idLangue),
                               drapeau(v.estPersonnalisee)};
        },
        traduitePar(lecteurs));
}

// Runs one export from the first dialog to the file. The definition and the source are taken by
// value, so they live in the coroutine across its waits whatever the caller does with its own.
QCoro::Task<bool> ServiceExport::_exporter(ServiceExport definition, SourceExport source, QWidget* contexte)
{
    // Tested before the dialog, so the user is not asked for options when there is nothing to
    // export.
    if (source.nombre == 0)
        throw ErreurSimple(traduire(QStringLiteral("erreurs.aucune_donnee_exporter")));
    const std::shared_ptr<DemandeOptionsExport> demande = obtenirInstance<DemandeOptionsExport>();
    const std::optional<OptionsExport> options = co_await demande->demander(contexte);
    // A dismissed dialog ends the export quietly with false; it is not an error.
    if (!options)
        co_return false;
    QList<Langue> autres;
    // The languages are loaded only when they can add columns: the user asked for all of them and
    // the table has both translated labels and a reader. Otherwise the list stays empty and the
    // table keeps its base columns.
    if (options->langue == ChoixLangueExport::toutesLesLangues && !definition._colonnesMultilingues.isEmpty() &&
        definition._valeurTraduite)
        autres = co_await _autresLangues();
    // The same chooser is passed on, as it also offers the CSV fallback and shows the progress in
    // the later steps.
    const bool ecrit = co_await _exporterTable(std::move(definition), std::move(source), std::move(autres),
                                               options->format, demande, contexte);
    co_return ecrit;
}

// Gives the languages that need extra columns, in the order of the configuration. The selected one
// is left out because the base columns stand for it, which supposes that the definition was made
// with that same language.
QCoro::Task<QList<Langue>> ServiceExport::_autresLangues()
{
    const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
    const QList<Langue> langues = co_await configuration->obtenirLangues();
    const std::optional<Langue> selectionnee = configuration->lireLangueSelectionnee();
    QList<Langue> autres;
    // Without known languages, the current language alone.
    if (!selectionnee)
        co_return autres;
    for (const Langue& langue : langues) {
        if (langue.idLangue != selectionnee->idLangue)
            autres.append(langue);
    }
    co_return autres;
}

// Builds the rows and hands them to _ecrire. At the head of the loop `lignes` holds exactly the
// rows before `faites`, and this stays true when an export changes from workbook to CSV halfway.
QCoro::Task<bool> ServiceExport::_exporterTable(ServiceExport definition, SourceExport source, QList<Langue> autres,
                                                FormatExport format, std::shared_ptr<DemandeOptionsExport> demande,
                                                QWidget* contexte)
{
    QStringList entetes = definition._entetes;
    // One block of columns per language, each with all the labels: "Name *" in English becomes
    // "Name * (EN)". The rows below add their cells with the same nesting of loops, and both must
    // change together.
    for (const Langue& langue : autres) {
        for (const QString& label : definition._colonnesMultilingues)
            entetes.append(label + QStringLiteral(" (") + langue.isoCode.toUpper() + u')');
    }
    // A long table is built off the UI thread a slice at a time, its progress shown between two.
    std::unique_ptr<SuiviExport> suivi = source.nombre >= lignesExportLong ? demande->suivre(contexte) : nullptr;
    const QStringList multilingues = definition._colonnesMultilingues;
    // Appends the rows from `debut` up to but not including `fin`, or stops at the first cell a
    // workbook cannot hold. It copies the source, languages and labels, and its only output is the
    // list it is handed.
    const auto construire = [source, autres, multilingues](qsizetype debut, qsizetype fin, bool excel,
                                                            QList<QStringList>* lignes) -> std::optional<TexteTropLong> {
        for (qsizetype i = debut; i < fin; ++i) {
            QStringList ligne = source.ligne(i);
            for (const Langue& langue : autres) {
                for (const QString& label : multilingues)
                    ligne.append(source.valeurTraduite(i, label, langue.idLangue));
            }
            // Checked after the language cells are added, so they are measured too. A CSV export
            // skips the check.
            if (excel) {
                for (qsizetype c = 0; c < ligne.size(); ++c) {
                    // The row is reported with its index, column, length and content but is not
                    // appended, so the list ends just before it and the building can go on from
                    // there.
                    if (!EcritureExport::tientDansCelluleExcel(ligne.at(c)))
                        return TexteTropLong{i, c, EcritureExport::longueurCelluleExcel(ligne.at(c)), ligne};
                }
            }
            lignes->append(std::move(ligne));
        }
        return std::nullopt;
    };
    QList<QStringList> lignes;
    // The final size is known, so the list takes its room once instead of growing while the slices
    // are added.
    lignes.reserve(source.nombre);
    qsizetype faites = 0;
    while (faites < source.nombre) {
        // The last slice is cut to what remains: with slices of 100, 250 rows would go as 0–100,
        // 100–200 and 200–250.
        const qsizetype fin = std::min(source.nombre, faites + lignesParTranche);
        // Read again for each slice, because the format may have changed to CSV since the previous
        // one.
        const bool excel = format == FormatExport::excel;
        // Captures by reference, which holds because the coroutine waits for the slice to end
        // before it touches `faites` or `lignes` again.
        const auto tranche = [&] { return construire(faites, fin, excel, &lignes); };
        const std::optional<TexteTropLong> tropLong = co_await calculerHorsFil(tranche);
        if (tropLong) {
            // Nothing is cut: the user hears why, before anything is written, and may take CSV.
            suivi.reset();
            // Gets the headers with the language columns included, since the column found may be
            // one of those.
            const QString raison = definition._raisonTropLong(*tropLong, entetes);
            const bool csv = co_await demande->proposerCSV(contexte, raison);
            if (!csv) {
                // The user refused CSV: the rows already built are handed over to be freed off the
                // UI thread, and nothing has been written.
                libererHorsFil(std::make_shared<QList<QStringList>>(std::move(lignes)));
                co_return false;
            }
            // With CSV chosen the length check is off for the remaining rows, so this question
            // comes up at most once per export.
            format = FormatExport::csv;
            suivi = source.nombre >= lignesExportLong ? demande->suivre(contexte) : nullptr;
            // Goes on at the refused row without rebuilding the earlier ones: if row 230 stops a
            // slice begun at 200, rows 200 to 229 are already in the list and the next slice
            // starts at 230.
            faites = tropLong->ligne;
            continue;
        }
        // Moves on only after a complete slice, so the progress shown counts rows that are really
        // in the list.
        faites = fin;
        if (suivi)
            suivi->avancer(faites, source.nombre);
    }
    // Removes the progress before _ecrire opens the file dialog; _ecrire makes its own once the
    // path is known.
    suivi.reset();
    const bool ecrit =
        co_await _ecrire(std::move(definition), std::move(entetes), std::move(lignes), format, demande, contexte);
    co_return ecrit;
}

// Builds the message about the text that does not fit from the refused row itself, so the source
// is not read again.
QString ServiceExport::_raisonTropLong(const TexteTropLong& texte, const QStringList& entetes) const
{
    const QString cleEntite = QStringLiteral("commun.entites.") + cleEntiteSinguliere(_nomEntite);
    const QString entite = traduire(cleEntite);
    // Only the first letter is raised, as the translated word opens the sentence; the rest keeps
    // its case.
    const QString sujet = entite.left(1).toUpper() + entite.mid(1);
    // Looks for the exact title, so "Name * (EN)" does not match and the name comes from the base
    // column. Combinations have neither "Name *" nor "Value *" and keep -1.
    qsizetype colonneNom = entetes.indexOf(QStringLiteral("Name *"));
    if (colonneNom < 0)
        colonneNom = entetes.indexOf(QStringLiteral("Value *"));
    const QString nom = colonneNom >= 0 ? texte.valeurs.value(colonneNom) : QString();
    const ParametresTraduction valeurs{{QStringLiteral("entite"), sujet},
                                       {QStringLiteral("id"), texte.valeurs.value(0)},
                                       {QStringLiteral("nom"), nom},
                                       {QStringLiteral("colonne"), entetes.value(texte.colonne)},
                                       {QStringLiteral("longueur"), QLocale().toString(qlonglong(texte.longueur))},
                                       {QStringLiteral("limite"), QLocale().toString(qlonglong(EcritureExport::limiteCelluleExcel))}};
    // Without a name, because there is no such column or its cell is empty, the message used is
    // the one that does not mention it.
    return traduire(nom.isEmpty() ? QStringLiteral("erreurs.texte_trop_long_xlsx")
                                  : QStringLiteral("erreurs.texte_trop_long_xlsx_nom"),
                    valeurs);
}

// Asks for the path and writes the finished table. A failure inside the try block, from the file
// chooser to the writing, comes out as one translated error for the chosen format.
QCoro::Task<bool> ServiceExport::_ecrire(ServiceExport definition, QStringList entetes, QList<QStringList> lignes,
                                         FormatExport format, std::shared_ptr<DemandeOptionsExport> demande,
                                         QWidget* contexte)
{
    const bool csv = format == FormatExport::csv;
    const QString extension = csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
    const QString cleErreur = csv ? QStringLiteral("erreurs.erreur_export_csv") : QStringLiteral("erreurs.erreur_export_excel");
    std::exception_ptr erreur;
    try {
        const std::shared_ptr<SelecteurFichiers> selecteur = obtenirInstance<SelecteurFichiers>();
        const QString titre = QStringLiteral("Exporter les ") + definition._nomEntite +
                              (csv ? QStringLiteral(" en CSV") : QStringLiteral(" en Excel"));
        const QStringList extensions{extension};
        // The suggested name already carries the extension of the final format, which is CSV if
        // the user accepted the change on the way.
        const std::optional<QString> chemin =
            co_await selecteur->choisirFichierEnregistrement(titre, definition.nomFichier(extension), extensions);
        // A closed dialog, or an empty path, gives false and no file.
        if (!chemin || chemin->isEmpty())
            co_return false;
        // The file's bytes are made and written off the UI thread, a long table's under its progress.
        const std::unique_ptr<SuiviExport> suivi = lignes.size() >= lignesExportLong ? demande->suivre(contexte) : nullptr;
        // Rows done equal to rows in total is how the progress is told that the file is now being
        // written. The size is read here, before the writing empties the list.
        if (suivi)
            suivi->avancer(lignes.size(), lignes.size());
        // Headers and rows are borrowed by reference and stay valid because the coroutine waits
        // for this function to finish; the path is copied.
        const std::function<void()> ecriture = [csv, &entetes, &lignes, chemin = *chemin] {
            // The whole content is made in memory before the file is touched, so an error while
            // building it leaves the disk as it was.
            const QByteArray contenu =
                csv ? EcritureExport::texteCSV(entetes, lignes) : EcritureExport::classeurExcel(entetes, lignes);
            // Millions of texts: freed here rather than on the UI thread.
            lignes = QList<QStringList>();
            EcritureExport::ecrireFichier(chemin, contenu);
        };
        co_await executerHorsFil(ecriture);
        co_return true;
    } catch (...) {
        // Kept aside and turned into the translated error after the block. By then the progress
        // object, local to the try block, is gone, so it does not stay on screen behind the error.
        erreur = std::current_exception();
    }
    throw ErreurSimple(erreurTraduite(cleErreur, erreur));
}
