/*
 * Turns a column key into what the products grid shows and does in that column: habiller() picks
 * the painter, click handling, tooltip and text format, and adds the change marks for nearly every
 * column. Grid rows carry only ids and cell values, so the closures find the product again in the
 * page's list through produit() whenever they draw or are clicked. Changes not yet in the list
 * live in two maps keyed by cell and are copied into the grid's rows. In-cell actions stop from
 * two selected rows on, and a raised dialog flag blocks further popups and image clicks.
 */
#include "presentation/screens/produits/cellules_produits.h"

#include "entites/lecture_valeurs.h"
#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/data_display/image_produit_lazy.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int taillePoliceCelluleProduit = 13;
const QColor vert800(0x2E, 0x7D, 0x32);
const QColor rougeStock(0xD3, 0x2F, 0x2F);
const QColor orangeBadgePrix(0xFF, 0x98, 0x00);
// Shared by the badge's rectangle and by the shift of the amount after it, so that the two never
// overlap.
constexpr int largeurBadgePrix = 18;

QFont policeCellule(const QPainter& peintre, int taille, QFont::Weight graisse)
{
    // Starts from the painter's font, so the family set by the grid is kept and only the size in
    // pixels and the weight change.
    QFont police = peintre.font();
    police.setPixelSize(taille);
    police.setWeight(graisse);
    return police;
}

// One line of text in the cell's zone, cut with an ellipsis.
void peindreTexte(QPainter& peintre, const QRect& zone, const QString& texte, const QFont& police, const QColor& couleur,
                  Qt::Alignment alignement)
{
    // The font and pen stay set on the painter afterwards; a caller that needs the former ones
    // must save and restore around this call. The ellipsis is measured with the same font that
    // draws.
    peintre.setFont(police);
    peintre.setPen(couleur);
    peintre.drawText(zone, static_cast<int>(alignement | Qt::AlignVCenter),
                     QFontMetrics(police).elidedText(texte, Qt::ElideRight, zone.width()));
}

QRect zoneTexte(const QRect& cellule)
{
    // Leaves 8 pixels free on each side: a cell 100 wide starting at 0 gives its text 84 pixels,
    // starting at 8.
    return cellule.adjusted(8, 0, -8, 0);
}

QRect zoneTexte(const ContexteCellule& contexte)
{
    return zoneTexte(contexte.zone);
}

// The "%" badge before a price, in its cell.
QRect zoneBadgePrix(const QRect& cellule)
{
    // Both the painter and the click test take the badge from here, so the spot that reacts is the
    // spot that is drawn. A cell of 100 by 40 at the origin gives a box 18 by 16 whose corner is
    // at 8, 11: the integer centre of rows 0 to 39 is 19, less 8.
    const QRect zone = zoneTexte(cellule);
    return {zone.left(), zone.center().y() - 8, largeurBadgePrix, 16};
}


const QSet<QString>& clesCliquables()
{
    // The columns drawn by _renduCliquable(), where a click anywhere in the cell opens the popup.
    // The price is not here because only its badge reacts, and the picture has its own renderer.
    static const QSet<QString> cles{QStringLiteral("categorie"), QStringLiteral("attributs"),
                                    QStringLiteral("caracteristiques"), QStringLiteral("description"),
                                    QStringLiteral("descriptionCourte")};
    return cles;
}

} // namespace

// The armed switch cell is one shared object handed to each boolean column, so arming is common to
// all of them and viderModifications() can disarm it in one place.
CellulesProduits::CellulesProduits(MarquesCellules* marques, ActionsCellulesProduits actions, QObject* parent)
    : QObject(parent),
      _marques(marques),
      _actions(std::move(actions)),
      _toggleArme(std::make_shared<CelluleArmee>()),
      _vignettes(new WidgetImageProduitLazy(this))
{
    // Passes the thumbnails' redraw request on as this object's own signal, since the renderers
    // name this object, not the thumbnail holder, as their source of redraws.
    connect(_vignettes, &WidgetImageProduitLazy::redessinerDemande, this, &CellulesProduits::redessinerDemande);
}

void CellulesProduits::definirProduits(ListeProduitsGrille produits)
{
    _produits = std::move(produits);
    // The positions found are kept: a list of the same products (a refresh) finds them again,
    // and a stale one is looked up anew (produit()), never over the whole list per refresh.
}

void CellulesProduits::definirGrille(GrilleDonnees* grille)
{
    _grille = grille;
    _vignettes->nouvelleConstruction();
}

GrilleDonnees* CellulesProduits::grille() const
{
    return _grille.data();
}

// Finds a product by way of a remembered position, checked at each use, and scans the list only
// when that fails. The result points into the list itself, so use it at once and do not keep it
// across a change of the list.
const Produit* CellulesProduits::produit(qint64 idProduit) const
{
    if (!_produits)
        return nullptr;
    // The holder may replace products in its list in place: a position found stale is looked
    // up again.
    const auto trouve = _indices.constFind(idProduit);
    // The range is tested before the element is read, as the list may have shrunk. If product 12
    // was remembered at position 3 and another product now stands there, the ids differ and the
    // index is built again.
    if (trouve != _indices.constEnd() && *trouve < _produits->size() && _produits->at(*trouve).idProduit == idProduit)
        return &_produits->at(*trouve);
    // A product the list does not hold (the former list's rows, drawn until the new rows come)
    // is not looked for over the whole list again for every cell drawn.
    if (trouve == _indices.constEnd() && _indexDe == _produits.get() && _tailleIndex == _produits->size())
        return nullptr;
    // Records which list, and at what size, the index describes; the shortcut above trusts an
    // absent id only while both still match.
    _indexDe = _produits.get();
    _tailleIndex = _produits->size();
    _indices.clear();
    const Produit* resultat = nullptr;
    // Runs to the end even after the product is found, because the pass also fills the index for
    // the other ids: one scan then serves the remaining cells of the drawing.
    for (qsizetype i = 0; i < _produits->size(); ++i) {
        _indices.insert(_produits->at(i).idProduit, i);
        if (_produits->at(i).idProduit == idProduit && !resultat)
            resultat = &_produits->at(i);
    }
    return resultat;
}

const Produit* CellulesProduits::produitDeLigne(const LigneGrille& ligne) const
{
    // A row without a readable product id gives 0, which is then looked up like any other id.
    return produit(ligne.value(QStringLiteral("id_produit")).toLongLong());
}

std::optional<DeclinaisonProduit> CellulesProduits::declinaisonDeLigne(const LigneGrille& ligne) const
{
    // Empty in three cases: a product's own row (id 0 or less), a product no longer in the list,
    // or a combination the product no longer has. Otherwise the caller gets a copy, which stays
    // valid when the list changes.
    const qint64 idDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong();
    if (idDeclinaison <= 0)
        return std::nullopt;
    const Produit* p = produitDeLigne(ligne);
    if (!p)
        return std::nullopt;
    for (const DeclinaisonProduit& d : p->declinaisons) {
        if (d.idDeclinaison == idDeclinaison)
            return d;
    }
    return std::nullopt;
}

void CellulesProduits::definirNombreSelections(int nombre)
{
    // An unchanged count asks for no redraw. With 0 or 1 selected the cells react; from 2 on,
    // popups, image clicks and switches are refused.
    if (nombre == _nombreSelections)
        return;
    _nombreSelections = nombre;
    // The in-cell actions follow the count: the hand pointer and the switches' reaction.
    Q_EMIT redessinerDemande();
}

void CellulesProduits::viderModifications()
{
    // Forgets the pending values and disarms the switch, but leaves the grid's rows alone: values
    // already written into them stay until the rows are replaced.
    _valeursModifiees.clear();
    _booleensModifies.clear();
    _toggleArme->definir(std::nullopt);
}

QString CellulesProduits::cleCellule(qint64 idProduit, const QString& cle)
{
    return HelperScreen::genererCleCellule(TypeEntite::produit, idProduit, cle);
}

QString CellulesProduits::cleCellule(const LigneGrille& ligne, const QString& cle)
{
    // Uses the product id alone, so a product's row and its combinations' rows share one key, and
    // a pending change shows on all of them.
    return cleCellule(ligne.value(QStringLiteral("id_produit")).toLongLong(), cle);
}

// Gives the key under which a cell's change mark is looked up, which can differ from the column's
// own key. It must name the same field as the recorded change, or the mark would not appear.
QString CellulesProduits::cleMarque(const LigneGrille& ligne, const QString& cle)
{
    // The combination's own values; the product's other columns share the product's mark.
    static const QHash<QString, QString> champsDeclinaison{
        {QStringLiteral("prix"), QStringLiteral("declinaison_prixAjout")},
        {QStringLiteral("prixTtc"), QStringLiteral("declinaison_prixAjout")},
        {QStringLiteral("reference"), QStringLiteral("declinaison_reference")},
        {QStringLiteral("poids"), QStringLiteral("declinaison_poids")},
        {QStringLiteral("quantity"), QStringLiteral("quantity")}};
    // Columns whose change goes out, and is journalled, under the shop's field name.
    static const QHash<QString, QString> champsEnvoyes{{QStringLiteral("tax"), QStringLiteral("id_tax_rules_group")},
                                                       {QStringLiteral("url_reecrite"), QStringLiteral("link_rewrite")}};
    const qint64 idDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong();
    const auto champ = champsDeclinaison.constFind(cle);
    // On the row of combination 7, "prix" and "prixTtc" both lead to "declinaison_prixAjout" with
    // id 7, so one change marks both cells. On that same row "tax" is not a combination's value
    // and falls back to the product's key, under "id_tax_rules_group".
    if (idDeclinaison <= 0 || champ == champsDeclinaison.constEnd())
        return cleCellule(ligne, champsEnvoyes.value(cle, cle));
    return HelperScreen::genererCleCellule(TypeEntite::produit, ligne.value(QStringLiteral("id_produit")).toLongLong(),
                                           *champ, idDeclinaison);
}

QList<int> CellulesProduits::_lignesProduit(qint64 idProduit) const
{
    // A product can fill several rows, its own and those of its combinations, hence a list.
    // Without a grid it is empty.
    QList<int> lignes;
    if (!_grille)
        return lignes;
    const QList<LigneGrille>& toutes = _grille->modele()->lignes();
    const QString champ = QStringLiteral("id_produit");
    for (int r = 0; r < toutes.size(); ++r) {
        if (toutes.at(r).value(champ).toLongLong() == idProduit)
            lignes.append(r);
    }
    return lignes;
}

void CellulesProduits::_remplacerDansLignes(qint64 idProduit, const QString& cle, const QVariant& valeur)
{
    if (!_grille)
        return;
    // The row numbers are all collected before the first replacement, so the writes cannot disturb
    // the search.
    for (int r : _lignesProduit(idProduit))
        _grille->modele()->remplacerValeur(r, cle, valeur);
}

void CellulesProduits::definirValeurModifiee(qint64 idProduit, const QString& cle, const QString& texte)
{
    // Stored twice on purpose: the map makes _texteCliquable() prefer this text to the product's
    // older one, and the rows give the grid the same value.
    _valeursModifiees.insert(cleCellule(idProduit, cle), texte);
    _remplacerDansLignes(idProduit, cle, texte);
}

void CellulesProduits::definirBooleenModifie(qint64 idProduit, const QString& cle, bool valeur)
{
    // The map entry outranks the row's value in the switch, so the new state still shows if the
    // rows are built again from a product that has not changed yet.
    _booleensModifies.insert(cleCellule(idProduit, cle), valeur);
    _remplacerDansLignes(idProduit, cle, valeur);
}

void CellulesProduits::retirerBooleenModifie(qint64 idProduit, const QString& cle, bool valeur)
{
    // The pending entry has to go, because the switch reads the map before the row: left in place,
    // it would hide the value written below.
    _booleensModifies.remove(cleCellule(idProduit, cle));
    _remplacerDansLignes(idProduit, cle, valeur);
}

void CellulesProduits::definirPrixSpeciaux(QSet<qint64> idsProduits, QSet<qint64> idsDeclinaisons, bool charges)
{
    _idsProduitsPrixSpeciaux = std::move(idsProduits);
    _idsDeclinaisonsPrixSpeciaux = std::move(idsDeclinaisons);
    // While this is false no badge is drawn, whatever the two sets contain.
    _prixSpeciauxCharges = charges;
    Q_EMIT redessinerDemande();
}

void CellulesProduits::ouvrirPopupPourColonne(const QString& cle, const Produit& produit,
                                              const std::optional<DeclinaisonProduit>& declinaison)
{
    // The flag is shared with gererClicImage(), so a popup and an image click also exclude each
    // other.
    if (_dialogueOuvert || _nombreSelections >= 2)
        return;
    // Raised before the callback runs, so a second click that arrives while the dialog is opening
    // is ignored. Here it is lowered again only when there is no callback to run.
    _dialogueOuvert = true;
    if (!_actions.ouvrirPopup) {
        _dialogueOuvert = false;
        return;
    }
    _actions.ouvrirPopup(cle, produit, declinaison);
}

void CellulesProduits::gererClicImage(const Produit& produit)
{
    if (_dialogueOuvert || _nombreSelections >= 2)
        return;
    // Same order as for the popups: the flag goes up first, and comes down here only if no
    // callback was given.
    _dialogueOuvert = true;
    if (!_actions.gererClicImage) {
        _dialogueOuvert = false;
        return;
    }
    _actions.gererClicImage(produit);
}

QString CellulesProduits::texteMontant(const QVariant& valeur)
{
    QString texte;
    // No value counts as zero, a number gets two decimals in the current locale, and a text is
    // kept as it is. In a French locale 12.5 gives "12,50 €" and a missing value "0,00 €".
    if (!valeur.isValid() || valeur.isNull())
        texte = QLocale().toString(0.0, 'f', 2);
    else if (lecture::estTypeNombre(valeur))
        texte = QLocale().toString(valeur.toDouble(), 'f', 2);
    else
        texte = valeur.toString();
    return texte + QStringLiteral(" €");
}

QString CellulesProduits::texteMontantFacultatif(const QVariant& valeur)
{
    // Stricter than texteMontant(): anything that is not a number, a text included, is turned into
    // no value and so shows as zero.
    return texteMontant(lecture::estTypeNombre(valeur) ? valeur : QVariant());
}

QString CellulesProduits::texteQuantite(const QVariant& valeur)
{
    return QString::number(quantite(valeur));
}

QString CellulesProduits::textePoids(const QVariant& valeur)
{
    // Three decimals, so grams stay visible: 1.5 reads "1,500 kg" in a French locale. A value that
    // is not a number shows as zero.
    return QLocale().toString(lecture::estTypeNombre(valeur) ? valeur.toDouble() : 0.0, 'f', 3) + QStringLiteral(" kg");
}

QString CellulesProduits::texteCellule(const QVariant& valeur)
{
    // Decimals take the locale's separator and the fewest digits that still give back the same
    // number, so 0.1 does not show a tail of binary rounding. Other types go through the grid's
    // own text.
    if (valeur.typeId() == QMetaType::Double || valeur.typeId() == QMetaType::Float)
        return QLocale().toString(valeur.toDouble(), 'f', QLocale::FloatingPointShortest);
    return ModeleGrille::texteValeur(valeur);
}

qint64 CellulesProduits::quantite(const QVariant& valeur)
{
    if (lecture::estTypeNombre(valeur))
        return valeur.toLongLong();
    bool ok = false;
    // A text is accepted only if the whole of it, less the outer spaces, is an integer: " 12 "
    // gives 12, while "12.5", "abc" and an empty text give 0.
    const qint64 n = valeur.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

CouleursStock CellulesProduits::couleursStock(qint64 quantite)
{
    // The bounds belong to the lower band: 0 and negative stock are red, 1 to 10 orange, 11 and
    // more green.
    if (quantite <= 0)
        return {ConstantesInterface::couleurRougeClair(), rougeStock};
    if (quantite <= 10)
        return {ConstantesInterface::couleurOrangeClair(), ConstantesInterface::couleurOrangeFonce()};
    return {ConstantesInterface::couleurVertClair(), ConstantesInterface::couleurVertFonce()};
}

QString CellulesProduits::texteCondition(const QVariant& valeur)
{
    const QString v = valeur.toString();
    if (v == QLatin1String("used"))
        return traduire(QStringLiteral("commun.condition_used"));
    if (v == QLatin1String("refurbished"))
        return traduire(QStringLiteral("commun.condition_refurbished"));
    // Also the answer for an empty or unknown value, not only for a new product.
    return traduire(QStringLiteral("commun.condition_new"));
}

QString CellulesProduits::texteVisibilite(const QVariant& valeur)
{
    const QString v = valeur.toString();
    if (v == QLatin1String("catalog"))
        return traduire(QStringLiteral("commun.visibility.catalog"));
    if (v == QLatin1String("search"))
        return traduire(QStringLiteral("commun.visibility.search"));
    if (v == QLatin1String("none"))
        return traduire(QStringLiteral("commun.visibility.none"));
    // As with the condition, an empty or unknown value ends here.
    return traduire(QStringLiteral("commun.visibility.both"));
}

QString CellulesProduits::texteRupture(const QVariant& valeur)
{
    // Goes through quantite(), so a text such as "1" works like the number. An empty or unreadable
    // text becomes 0 and therefore reads as "deny", not as the default.
    const qint64 v = quantite(valeur);
    if (v == 0)
        return traduire(QStringLiteral("commun.out_of_stock.deny"));
    if (v == 1)
        return traduire(QStringLiteral("commun.out_of_stock.allow"));
    return traduire(QStringLiteral("commun.out_of_stock.default"));
}

Produit CellulesProduits::produitImage(const Produit& produit, const std::optional<DeclinaisonProduit>& declinaison)
{
    // The product is returned unchanged when the combination brings no other picture: no
    // combination, no images, a first id of "0", or the picture the product already shows. The
    // emptiness test must come before the calls to first().
    if (!declinaison || declinaison->idsImages.isEmpty() || declinaison->idsImages.first() == QLatin1String("0")
        || declinaison->idsImages.first() == produit.idImagePrincipale)
        return produit;
    // The other fields keep their defaults: the copy only shows the combination's picture.
    Produit copie;
    copie.idProduit = produit.idProduit;
    copie.nom = produit.nom;
    copie.descriptionCourte = produit.descriptionCourte;
    copie.description = produit.description;
    copie.prix = produit.prix;
    copie.prixAchat = produit.prixAchat;
    copie.prixTtc = produit.prixTtc;
    copie.reference = produit.reference;
    copie.ean13 = produit.ean13;
    copie.upc = produit.upc;
    copie.active = produit.active;
    copie.dateCreation = produit.dateCreation;
    copie.dateModification = produit.dateModification;
    copie.idMarque = produit.idMarque;
    copie.nomMarque = produit.nomMarque;
    copie.idFournisseur = produit.idFournisseur;
    copie.nomFournisseur = produit.nomFournisseur;
    copie.idCategories = produit.idCategories;
    copie.idCategorieDefaut = produit.idCategorieDefaut;
    copie.nomCategorieDefaut = produit.nomCategorieDefaut;
    copie.attributs = produit.attributs;
    copie.caracteristiques = produit.caracteristiques;
    copie.langues = produit.langues;
    copie.declinaisons = produit.declinaisons;
    // Both picture fields change together: with main image "5" on the product and "8", "9" on the
    // combination, the copy lists "8" and "9" and has "8" as its main image.
    copie.idsImages = declinaison->idsImages;
    copie.idImagePrincipale = declinaison->idsImages.first();
    return copie;
}

bool CellulesProduits::_badgePrix(const LigneGrille& ligne) const
{
    if (!_prixSpeciauxCharges)
        return false;
    const qint64 idDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong();
    // Each kind of row consults its own set only: a combination row gets no badge because of a
    // price set on its product, nor the reverse.
    return idDeclinaison > 0 ? _idsDeclinaisonsPrixSpeciaux.contains(idDeclinaison)
                             : _idsProduitsPrixSpeciaux.contains(ligne.value(QStringLiteral("id_produit")).toLongLong());
}

QString CellulesProduits::_texteCliquable(const QString& cle, const LigneGrille& ligne) const
{
    // The pending text comes first. Its key is the product's, so it also replaces the text on the
    // combination rows, their attributes included.
    const QString cleProduit = cleCellule(ligne, cle);
    if (const auto modifiee = _valeursModifiees.constFind(cleProduit); modifiee != _valeursModifiees.constEnd())
        return *modifiee;
    // A combination row keeps its own attributes; the other texts are the product's, read
    // again so that a change the holder made in its list shows.
    const bool ligneDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong() > 0;
    if (!(ligneDeclinaison && cle == QLatin1String("attributs"))) {
        if (const Produit* p = produitDeLigne(ligne))
            return LignesProduits::valeurCelluleProduit(cle, *p, _contexte).toString();
    }
    // Reached for a combination's attributes, or when the list no longer holds the product.
    return ligne.value(cle).toString();
}

// Builds the switch of a boolean column. The closures hold a guarded pointer, so a renderer that
// outlives this object shows the row's plain value and does nothing else.
RenduCellule CellulesProduits::_renduInterrupteur(const QString& cle)
{
    ToggleBoolSecurise toggle;
    QPointer<CellulesProduits> moi(this);
    toggle.cleCellule = [cle](const LigneGrille& ligne) { return cleCellule(ligne, cle); };
    toggle.celluleArmee = _toggleArme;
    toggle.valeur = [moi, cle](const LigneGrille& ligne) {
        if (moi) {
            // The pending state wins over the row. The key has no combination in it, so a
            // product's rows switch together.
            const auto modifie = moi->_booleensModifies.constFind(cleCellule(ligne, cle));
            if (modifie != moi->_booleensModifies.constEnd())
                return *modifie;
        }
        return ligne.value(cle).toBool();
    };
    toggle.actif = [moi](const LigneGrille& ligne) {
        // Inactive from two selected rows on, and for rows left over from a former list whose
        // product cannot be found.
        return moi && moi->_nombreSelections < 2 && moi->produitDeLigne(ligne) != nullptr;
    };
    toggle.onConfirmer = [moi, cle, valeur = toggle.valeur](const LigneGrille& ligne) {
        if (!moi)
            return;
        const qint64 idProduit = ligne.value(QStringLiteral("id_produit")).toLongLong();
        // Must be read before the pending state is written: the same function looks in that map
        // first, and would afterwards return the new state, so the page would receive old and new
        // values swapped.
        const bool affiche = valeur(ligne);
        moi->definirBooleenModifie(idProduit, cle, !affiche);
        const qint64 idDeclinaison = ligne.value(QStringLiteral("idDeclinaison")).toLongLong();
        // The change already shows when the page is told of it. The page gets the old value, the
        // new one, and the combination's id only if the click was on a combination row.
        if (moi->_actions.modifierProduitParChamp)
            moi->_actions.modifierProduitParChamp(idProduit, cle, affiche, !affiche,
                                                  idDeclinaison > 0 ? std::optional<qint64>(idDeclinaison) : std::nullopt);
    };
    return toggle.rendu();
}

RenduCellule CellulesProduits::_renduCliquable(const QString& cle)
{
    QPointer<CellulesProduits> moi(this);
    RenduCellule rendu;
    rendu.peindre = [moi, cle](QPainter& peintre, const ContexteCellule& contexte) {
        // A row whose product is not in the current list stays blank, here and in the other
        // painters.
        if (!moi || !moi->produitDeLigne(contexte.ligne))
            return;
        const QString texte = moi->_texteCliquable(cle, contexte.ligne);
        const QRect zone = zoneTexte(contexte);
        const QFont police = policeCellule(peintre, taillePoliceCelluleProduit, QFont::Normal);
        // The category cell holds the name and, when there are more, a second part after the
        // separator. With a single part the text is drawn below like any other.
        const QStringList parties = texte.split(LignesProduits::separateurCategories);
        if (cle == QLatin1String("categorie") && parties.size() == 2) {
            // "Mugs (+2)": the default category, then how many more, in grey.
            const QFont petite = policeCellule(peintre, 12, QFont::Normal);
            const QString suite = QStringLiteral(" (") + parties.at(1) + QLatin1Char(')');
            const int largeurSuite = QFontMetrics(petite).horizontalAdvance(suite);
            // The count's width is set aside before the name is cut, so a long name loses its end
            // and the count stays readable. In a text zone of 84 pixels with a count of 30, the
            // name has 54.
            const QRect zoneNom = zone.adjusted(0, 0, -largeurSuite, 0);
            const QString nom = QFontMetrics(police).elidedText(parties.at(0), Qt::ElideRight, zoneNom.width());
            peindreTexte(peintre, zoneNom, nom, police, Qt::black, Qt::AlignLeft);
            // The name is cut beforehand so that its real width is known here: the count follows
            // the name directly instead of standing at the right edge.
            const int fin = zone.left() + QFontMetrics(police).horizontalAdvance(nom);
            peindreTexte(peintre, QRect(fin, zone.top(), zone.right() - fin, zone.height()), suite, petite,
                         ConstantesInterface::couleurGrisFonce(), Qt::AlignLeft);
            return;
        }
        peindreTexte(peintre, zone, texte, police, Qt::black, contexte.alignement);
    };
    rendu.surClic = [moi, cle](const LigneGrille& ligne) {
        if (!moi)
            return;
        // Product and combination are looked up at the moment of the click, so the popup gets the
        // list's current data and not what was there when the column was built.
        const Produit* p = moi->produitDeLigne(ligne);
        if (p)
            moi->ouvrirPopupPourColonne(cle, *p, moi->declinaisonDeLigne(ligne));
    };
    // The same limit as in ouvrirPopupPourColonne(), so a cell does not offer a click that would
    // be refused.
    rendu.cliquable = [moi](const LigneGrille&) { return moi && moi->_nombreSelections <= 1; };
    rendu.sourceRedessin = this;
    return rendu;
}

RenduCellule CellulesProduits::_renduImage()
{
    QPointer<CellulesProduits> moi(this);
    RenduCellule rendu;
    rendu.peindre = [moi](QPainter& peintre, const ContexteCellule& contexte) {
        if (!moi)
            return;
        const Produit* p = moi->produitDeLigne(contexte.ligne);
        if (!p)
            return;
        const std::optional<DeclinaisonProduit> declinaison = moi->declinaisonDeLigne(contexte.ligne);
        // One thumbnail key per row: "12_7" for combination 7 of product 12 and "12_0" for the
        // product's own row, so rows with different pictures do not share one.
        const QString cleLigne = QString::number(p->idProduit) + QLatin1Char('_')
                                 + QString::number(declinaison ? declinaison->idDeclinaison : 0);
        WidgetImageProduitPetite::peindre(peintre, contexte.zone,
                                          moi->_vignettes->vignette(cleLigne, produitImage(*p, declinaison)));
    };
    rendu.surClic = [moi](const LigneGrille& ligne) {
        if (!moi)
            return;
        // Makes the same picture choice as the painter above, so the click acts on the image that
        // the cell shows.
        if (const Produit* p = moi->produitDeLigne(ligne))
            moi->gererClicImage(produitImage(*p, moi->declinaisonDeLigne(ligne)));
    };
    rendu.cliquable = [moi](const LigneGrille&) { return moi && moi->_nombreSelections <= 1; };
    rendu.sourceRedessin = this;
    return rendu;
}

// Completes the options received for a column. The tests go from special columns to general ones,
// and the first match decides. All but the picture and "boutiques" leave through the change-mark
// wrapper.
OptionsColonne CellulesProduits::habiller(const QString& cle, OptionsColonne options)
{
    QPointer<CellulesProduits> moi(this);
    // Copies the key, because the wrapper receives this function with the options and may call it
    // after habiller() has returned. The lambda below can capture by reference, as it is only used
    // during this call.
    const auto cleMarqueLigne = [cle](const LigneGrille& ligne) { return cleMarque(ligne, cle); };
    const auto avecMarques = [&](OptionsColonne o) {
        return HelperScreen::wrapperCelluleCombinee(std::move(o), _marques.data(), cleMarqueLigne);
    };

    if (ColonnesProduits::estCleBooleenne(cle)) {
        options.renderer = _renduInterrupteur(cle);
        return avecMarques(std::move(options));
    }
    if (cle == QLatin1String("logo")) {
        options.renderer = _renduImage();
        options.tooltip = [](const LigneGrille&) { return traduire(QStringLiteral("messages.cliquer_voir_image")); };
        return options;
    }
    if (clesCliquables().contains(cle)) {
        options.renderer = _renduCliquable(cle);
        if (cle == QLatin1String("categorie")) {
            options.sortKey = [](const LigneGrille& ligne) {
                // Sorts on the default category's name alone, the part before the first separator,
                // so the number of further categories does not affect the order.
                return QVariant(ligne.value(QStringLiteral("categorie")).toString().section(LignesProduits::separateurCategories, 0, 0));
            };
        }
        return avecMarques(std::move(options));
    }
    // Handed back exactly as received: no renderer, no format, no change mark.
    if (cle == QLatin1String("boutiques"))
        return options;

    // Texts and numbers: the value drawn in its format; the grid's editor still edits it.
    RenduCellule rendu;
    rendu.editable = true;
    rendu.sourceRedessin = this;
    if (cle == QLatin1String("prix") || cle == QLatin1String("prixAchat")) {
        // Both amounts share this painter; only the sale price can carry the badge, its tooltip
        // and its click zone.
        const bool prix = cle == QLatin1String("prix");
        const QColor couleur = prix ? ConstantesInterface::couleurVertFonce() : ConstantesInterface::couleurOrangeFonce();
        rendu.peindre = [moi, prix, couleur](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            QRect zone = zoneTexte(contexte);
            if (prix && moi->_badgePrix(contexte.ligne)) {
                // The small orange "%" box before the amount.
                const QRectF boite(zoneBadgePrix(contexte.zone));
                // The badge changes font, pen, brush and smoothing. Restoring them lets the amount
                // start again from the cell's own font.
                peintre.save();
                peintre.setRenderHint(QPainter::Antialiasing);
                peintre.setPen(Qt::NoPen);
                peintre.setBrush(orangeBadgePrix);
                peintre.drawRoundedRect(boite, 4, 4);
                peindreTexte(peintre, boite.toRect(), QStringLiteral("%"), policeCellule(peintre, 11, QFont::Bold),
                             Qt::white, Qt::AlignCenter);
                peintre.restore();
                // The amount gives up 22 pixels on its left, the badge's 18 and a gap of 4. It is
                // aligned right, so it does not move unless it becomes too long and is cut.
                zone.setLeft(zone.left() + largeurBadgePrix + 4);
            }
            peindreTexte(peintre, zone, texteMontant(contexte.valeur),
                         policeCellule(peintre, taillePoliceCelluleProduit, QFont::Medium), couleur, Qt::AlignRight);
        };
        if (prix) {
            options.tooltip = [moi](const LigneGrille& ligne) {
                // An empty text when the row has no badge, so the tooltip appears only where there
                // is something to click.
                return moi && moi->_badgePrix(ligne) ? traduire(QStringLiteral("produits.menu_gerer_prix_speciaux"))
                                                      : QString();
            };
            // A click on the badge opens the row's specific prices; the amount stays editable.
            rendu.surClicZone = [moi](const LigneGrille& ligne, const QRect& cellule, const QPoint& point) {
                // The badge test is repeated here because the zone exists in each price cell,
                // drawn or not: without it, a click on the left of a plain amount would open the
                // popup.
                if (!moi || !moi->_badgePrix(ligne) || !zoneBadgePrix(cellule).contains(point))
                    return false;
                if (const Produit* p = moi->produitDeLigne(ligne))
                    moi->ouvrirPopupPourColonne(QStringLiteral("prix"), *p, moi->declinaisonDeLigne(ligne));
                // The click fell on the badge, so it counts as taken even if the product is gone
                // or the popup was refused.
                return true;
            };
        }
    } else if (cle == QLatin1String("prixTtc")) {
        rendu.peindre = [moi](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            peindreTexte(peintre, zoneTexte(contexte), texteMontant(contexte.valeur),
                         policeCellule(peintre, taillePoliceCelluleProduit, QFont::DemiBold), vert800, Qt::AlignRight);
        };
    } else if (cle == QLatin1String("ecotax") || cle == QLatin1String("additionalShippingCost")
               || cle == QLatin1String("unitPriceRatio")) {
        rendu.peindre = [moi](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            peindreTexte(peintre, zoneTexte(contexte), texteMontantFacultatif(contexte.valeur),
                         policeCellule(peintre, taillePoliceCelluleProduit, QFont::Normal), Qt::black, Qt::AlignRight);
        };
    } else if (cle == QLatin1String("quantity")) {
        rendu.peindre = [moi](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            const qint64 n = quantite(contexte.valeur);
            const CouleursStock couleurs = couleursStock(n);
            const QFont police = policeCellule(peintre, 12, QFont::Medium);
            const QString texte = texteQuantite(contexte.valeur);
            // The text plus 10 pixels on each side, but at most the cell less 8: a text of 14
            // gives 34, while a text of 50 in a cell of 60 is held to 52.
            const int largeur = qMin(contexte.zone.width() - 8, QFontMetrics(police).horizontalAdvance(texte) + 20);
            // The 1 added makes up for the integer centre of a rectangle, which lies just before
            // the middle when the size is even. In a cell 40 high the centre is 19, so the badge
            // starts at 9 and ends at 31, with 9 pixels above and below.
            const QRectF badge(contexte.zone.center().x() - largeur / 2.0 + 1, contexte.zone.center().y() - 11.0 + 1,
                               largeur, 22);
            peintre.save();
            peintre.setRenderHint(QPainter::Antialiasing);
            peintre.setPen(QPen(couleurs.fond, 1));
            peintre.setBrush(couleurs.fond);
            // The radius is half the height of 22, which makes the ends fully round.
            peintre.drawRoundedRect(badge, 11, 11);
            peindreTexte(peintre, badge.toRect(), texte, police, couleurs.texte, Qt::AlignCenter);
            peintre.restore();
        };
    } else if (cle == QLatin1String("poids")) {
        rendu.peindre = [moi](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            peindreTexte(peintre, zoneTexte(contexte), textePoids(contexte.valeur),
                         policeCellule(peintre, taillePoliceCelluleProduit, QFont::Normal), Qt::black, Qt::AlignRight);
        };
    } else if (cle == QLatin1String("condition") || cle == QLatin1String("visibility")
               || cle == QLatin1String("outOfStock")) {
        // The function is chosen once, when the column is set up, but it translates at each
        // drawing, so the text follows the current language.
        const auto texte = cle == QLatin1String("condition")    ? &CellulesProduits::texteCondition
                           : cle == QLatin1String("visibility") ? &CellulesProduits::texteVisibilite
                                                                : &CellulesProduits::texteRupture;
        rendu.peindre = [moi, texte](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            peindreTexte(peintre, zoneTexte(contexte), texte(contexte.valeur),
                         policeCellule(peintre, taillePoliceCelluleProduit, QFont::Normal), Qt::black, Qt::AlignCenter);
        };
    } else {
        const QFont::Weight graisse = cle == QLatin1String("name") ? QFont::Medium : QFont::Normal;
        rendu.peindre = [moi, graisse](QPainter& peintre, const ContexteCellule& contexte) {
            if (!moi || !moi->produitDeLigne(contexte.ligne))
                return;
            // Shop texts as stored: plain text, markup shown.
            peindreTexte(peintre, zoneTexte(contexte), texteCellule(contexte.valeur),
                         policeCellule(peintre, taillePoliceCelluleProduit, graisse), Qt::black, contexte.alignement);
        };
    }
    options.renderer = std::move(rendu);
    // The same text function as in the painter above, so text taken through the format agrees with
    // what is drawn. A column that gets a new way of drawing needs the matching case in
    // formatTexte() too.
    options.format = formatTexte(cle);
    return avecMarques(std::move(options));
}

std::function<QString(const QVariant&)> CellulesProduits::formatTexte(const QString& cle)
{
    // Static functions are returned, so the result depends on no CellulesProduits object and can
    // be kept after one is destroyed.
    if (cle == QLatin1String("prix") || cle == QLatin1String("prixAchat") || cle == QLatin1String("prixTtc"))
        return &CellulesProduits::texteMontant;
    if (cle == QLatin1String("ecotax") || cle == QLatin1String("additionalShippingCost") || cle == QLatin1String("unitPriceRatio"))
        return &CellulesProduits::texteMontantFacultatif;
    if (cle == QLatin1String("quantity"))
        return &CellulesProduits::texteQuantite;
    if (cle == QLatin1String("poids"))
        return &CellulesProduits::textePoids;
    if (cle == QLatin1String("condition"))
        return &CellulesProduits::texteCondition;
    if (cle == QLatin1String("visibility"))
        return &CellulesProduits::texteVisibilite;
    if (cle == QLatin1String("outOfStock"))
        return &CellulesProduits::texteRupture;
    // Any key not named above, the switches and clickable texts included, gets the general text.
    return &CellulesProduits::texteCellule;
}
