/*
 * Carries an edit of the products grid from the cell to the ProduitsBloc in detached coroutines.
 * _gererModification checks and normalises the typed text and works out both prices, while
 * switches and list dialogs enter through modifierProduitParChamp; both roads meet in _envoyer,
 * which needs a current server, turns names into ids and adds the event. Each coroutine holds the
 * object through a QPointer and tests it after a suspension, since the object may be deleted
 * meanwhile. A Restauration travels with each change and, for fields that get a pending mark,
 * waits in _enAttente beside the mark's key until it is put back or forgotten.
 */
#include "presentation/screens/produits/edition_cellule_produit.h"

#include "config/enumerations.h"
#include "entites/categorie.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/categorie_bloc.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/screens/declinaisons/dialog_selection_features.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/selecteurs/selecteur_categorie.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"

#include <QSet>
#include <QWidget>
#include <cmath>

namespace {

// Keys under which a grid row carries its two ids. They do not follow one spelling, and a key the
// row lacks reads as 0, so a wrong spelling fails silently.
const QString idProduitEdition = QStringLiteral("id_produit");
const QString idDeclinaisonEdition = QStringLiteral("idDeclinaison");

// Texts of a language: sent with the selected language.
const QSet<QString>& champsTraduisiblesEdition()
{
    // The friendly URL is left out on purpose of this set: _envoyer gives it a language in a
    // branch of its own, without writing a modified text for its cell.
    static const QSet<QString> champs{QStringLiteral("name"),           QStringLiteral("description"),
                                      QStringLiteral("descriptionCourte"), QStringLiteral("metaTitre"),
                                      QStringLiteral("metaDescription"), QStringLiteral("metaMotsCles"),
                                      QStringLiteral("texteDisponible"), QStringLiteral("texteIndisponible"),
                                      QStringLiteral("delaiLivraisonStock"), QStringLiteral("delaiLivraisonRupture")};
    return champs;
}

// Columns whose value on a combination row is the combination's own: they are neither copied
// to the product's other rows nor sent as the product's.
const QSet<QString>& champsDeclinaisonEdition()
{
    // Decides in _gererModification whether a refusal restores one row or all the product's rows,
    // and whether the new value is copied to the other rows. A column absent from here, such as a
    // description, counts as the product's even when typed on a combination row.
    static const QSet<QString> champs{QStringLiteral("prix"),     QStringLiteral("prixTtc"), QStringLiteral("reference"),
                                      QStringLiteral("poids"),    QStringLiteral("quantity"), QStringLiteral("name"),
                                      QStringLiteral("attributs"), idDeclinaisonEdition};
    return champs;
}

// A text that cannot be read as a number becomes 0, so callers that must refuse such input have to
// validate it before coming here.
double decimalEdition(const QString& texte)
{
    return HelperScreen::lireDecimal(texte).value_or(0.0);
}

double arrondiEdition(double valeur)
{
    return std::round(valeur * 1e6) / 1e6;
}

// Amounts and measures are the column types stored in the cell as a number; other columns keep the
// typed text.
bool estDecimalEdition(const QString& champ)
{
    const TypeColonneProduit type = ColonnesProduits::typeColonne(champ);
    return type == TypeColonneProduit::montant || type == TypeColonneProduit::mesure;
}

} // namespace

EditionCelluleProduit::EditionCelluleProduit(Page page, QObject* parent) : QObject(parent), _page(std::move(page)) {}

// The coroutine takes the change by value, so its frame owns a copy and the caller's reference may
// end as soon as this returns.
void EditionCelluleProduit::gererModificationCellule(const ChangementCellule& changement)
{
    demarrerDetache(_gererModification(QPointer<EditionCelluleProduit>(this), changement));
}

// Runs in a fixed order: ignore an unchanged text, hand shops over, find the product, refuse or
// normalise, derive the other price, then send. The steps before the first co_await run without a
// test of moi; after each group of awaits it is tested before it is used again.
QCoro::Task<> EditionCelluleProduit::_gererModification(QPointer<EditionCelluleProduit> moi, ChangementCellule changement)
{
    const qint64 idProduit = changement.ligne.value(idProduitEdition).toLongLong();
    const qint64 idLigneDeclinaison = changement.ligne.value(idDeclinaisonEdition).toLongLong();
    // A plain product row has 0 or no combination id, and both become nullopt, which the row
    // helpers read as "all rows of the product".
    const std::optional<qint64> idDeclinaison = idLigneDeclinaison > 0 ? std::optional(idLigneDeclinaison) : std::nullopt;
    const QString champ = changement.champ;
    const QString texteAncien = ModeleGrille::texteValeur(changement.ancienneValeur);
    QString texte = ModeleGrille::texteValeur(changement.nouvelleValeur);
    // The comparison is made on texts, so leaving a cell with the same text sends nothing and
    // marks nothing.
    if (texte == texteAncien)
        co_return;
    // Shops leave by the page's callback instead of _envoyer, so this road records neither a mark
    // nor a restoration for them. Without a callback the change is dropped.
    if (champ == QLatin1String("boutiques")) {
        QList<qint64> ids;
        for (const int id : GrilleDonnees::lireIdsBoutiques(changement.nouvelleValeur))
            ids.append(id);
        if (moi->_page.modifierBoutiques)
            moi->_page.modifierBoutiques(idProduit, ids);
        co_return;
    }

    const Produit* trouve = moi->_page.grille->cellules()->produit(idProduit);
    if (!trouve)
        co_return;
    // The product is copied because the pointer belongs to the grid's cells, which may change
    // while the coroutine is suspended below.
    const Produit produit = *trouve;
    std::optional<DeclinaisonProduit> declinaison;
    if (idDeclinaison) {
        for (const DeclinaisonProduit& d : produit.declinaisons)
            if (d.idDeclinaison == *idDeclinaison)
                declinaison = d;
    }
    // A combination's own values are put back on its row only; the product's on all its rows.
    const bool propreDeclinaison = declinaison && champsDeclinaisonEdition().contains(champ);
    // Built before any check so that each refusal below can use it. It keeps the value from before
    // the edit, not the normalised one, and the price branches append the second price column to
    // it.
    Restauration restauration{.idProduit = idProduit,
                              .seulementDeclinaison = propreDeclinaison ? idDeclinaison : std::nullopt,
                              .valeurs = {{champ, changement.ancienneValeur}}};

    // The name of a combination row is the product's followed by the combination's label.
    if (declinaison && champ == QLatin1String("name")) {
        // The edit is already committed to the cell at this point, so the warning alone would
        // leave the refused name on screen; _restaurer puts the old one back.
        HelperScreen::afficherSnackBarWarning(moi->_page.page, traduire(QStringLiteral("produits.nom_declinaison_non_modifiable")));
        moi->_restaurer(restauration);
        co_return;
    }
    const bool estModeApi = HelperScreen::estModeApiPourProduits();
    if (const std::optional<QString> refus = HelperScreen::validerValeurNumerique(champ, texte, estModeApi)) {
        HelperScreen::afficherSnackBarWarning(moi->_page.page, *refus);
        moi->_restaurer(restauration);
        co_return;
    }
    // Normalising may change the text, so the cell is rewritten to show what will really be sent.
    if (const std::optional<QString> normalise = HelperScreen::normaliserIdentifiantProduit(champ, texte, estModeApi)) {
        texte = *normalise;
        moi->_ecrireCellule(idProduit, idDeclinaison, champ, texte);
    }

    QString champEnvoye = champ;
    QVariant valeur = texte;
    QVariant ancienne = changement.ancienneValeur;
    // A number typed shows as the number it is read as ("18" as 18.00 €, "2,5" as 2.5).
    if (estDecimalEdition(champ)) {
        // From here the value sent is a number, no longer the typed text. The cell gets the same
        // number, as the model tells a text from a number by its type.
        valeur = decimalEdition(texte);
        moi->_ecrireCellule(idProduit, idDeclinaison, champ, valeur);
    }
    if (champ == QLatin1String("prix") || champ == QLatin1String("prixTtc")) {
        // The product's own tax group comes first, then the configuration's default one. If
        // neither gives an id of at least 1, groupe stays 0 and the two prices are taken as equal.
        const std::shared_ptr<GestionnaireConfiguration> configuration = obtenirInstance<GestionnaireConfiguration>();
        qint64 groupe = produit.idTaxRulesGroup.value_or(0);
        if (groupe < 1) {
            const std::optional<int> parDefaut = co_await configuration->lireMeilleurGroupeTaxeProduits();
            groupe = parDefaut.value_or(0);
        }
        if (!moi)
            co_return;
        double prixHt = decimalEdition(texte);
        if (champ == QLatin1String("prixTtc")) {
            // Holds the old price with tax at first, and the old price without tax once converted.
            // Old and new must both be without tax, because the event is sent under "prix".
            double ancienHt = decimalEdition(texteAncien);
            if (groupe >= 1) {
                const double ttc = prixHt;
                prixHt = co_await configuration->calculerPrixHT(groupe, ttc);
                const double ancienTtc = ancienHt;
                ancienHt = co_await configuration->calculerPrixHT(groupe, ancienTtc);
                if (!moi)
                    co_return;
            }
            // The price without tax is about to be overwritten as well, so its old value joins the
            // restoration first; a refusal then puts both price columns back together.
            restauration.valeurs.append({QStringLiteral("prix"), changement.ligne.value(QStringLiteral("prix"))});
            moi->_ecrireCellule(idProduit, idDeclinaison, QStringLiteral("prix"), prixHt);
            champEnvoye = QStringLiteral("prix");
            ancienne = ancienHt;
        } else {
            // Without any tax group the price with taxes is the price itself, as the rows show it.
            double ttc = prixHt;
            if (groupe >= 1) {
                const double ht = prixHt;
                ttc = co_await configuration->calculerPrixTTC(groupe, ht);
                if (!moi)
                    co_return;
            }
            // Same rule in the other direction: the derived price with tax is only displayed,
            // never sent, but it must return to its old value if the change is refused.
            restauration.valeurs.append({QStringLiteral("prixTtc"), changement.ligne.value(QStringLiteral("prixTtc"))});
            moi->_ecrireCellule(idProduit, idDeclinaison, QStringLiteral("prixTtc"), ttc);
        }
        valeur = prixHt;
        // A combination's price is its impact over the product's price.
        if (declinaison) {
            champEnvoye = QStringLiteral("declinaison_prixAjout");
            // Typing 18 on a combination of a product priced 15 sends 3, and typing 12 sends -3.
            // This replaces the field name and value set above, and both prices are without tax
            // here.
            valeur = arrondiEdition(prixHt - produit.prix);
            // The old value is the combination's stored impact, not the full price the row showed,
            // so that it is in the same terms as the new one.
            ancienne = declinaison->prixAjout;
        }
    } else if (declinaison && champ == QLatin1String("reference")) {
        // The combination's reference and weight go under names of their own, so the event cannot
        // be taken for a change of the product's field. Their old values come from the combination
        // itself rather than from the cell.
        champEnvoye = QStringLiteral("declinaison_reference");
        ancienne = declinaison->reference;
    } else if (declinaison && champ == QLatin1String("poids")) {
        champEnvoye = QStringLiteral("declinaison_poids");
        ancienne = declinaison->poids;
    }

    // Not awaited: the sending has its own copy of the restoration and its own guarded pointer.
    demarrerDetache(_envoyer(moi, idProduit, champEnvoye, ancienne, valeur, idDeclinaison, restauration));

    // One row per combination: the product's own values show alike on all its rows.
    if (moi->_page.grille->modeleColonnes().modeDeclinaisons() && !propreDeclinaison && moi->_page.grille->grille())
        moi->_ecrireCellule(idProduit, std::nullopt, champ,
                            estDecimalEdition(champ) ? QVariant(decimalEdition(texte)) : QVariant(texte));
}

void EditionCelluleProduit::modifierProduitParChamp(qint64 idProduit, QString champ, QVariant ancienneValeur,
                                                    QVariant nouvelleValeur, std::optional<qint64> idDeclinaison)
{
    // Only a switch gets a value to put back here. For other fields the restoration holds just the
    // product id, so a refusal writes nothing in the model for them.
    Restauration restauration{.idProduit = idProduit};
    if (ColonnesProduits::estCleBooleenne(champ)) {
        restauration.valeurs = {{champ, ancienneValeur}};
        // Set together with the value above: _restaurer reads the first value whenever a switch is
        // named, so the list must not be empty.
        restauration.interrupteur = champ;
    }
    demarrerDetache(_envoyer(QPointer<EditionCelluleProduit>(this), idProduit, std::move(champ), std::move(ancienneValeur),
                             std::move(nouvelleValeur), idDeclinaison, std::move(restauration)));
}

// Common end of both roads. The three list fields each add an event of their own and return early;
// the remaining fields go out as one ModifierProduitParChamp.
QCoro::Task<> EditionCelluleProduit::_envoyer(QPointer<EditionCelluleProduit> moi, qint64 idProduit, QString champ,
                                              QVariant ancienneValeur, QVariant nouvelleValeur,
                                              std::optional<qint64> idDeclinaison, Restauration restauration)
{
    const std::shared_ptr<GestionnaireServeurs> serveurs = obtenirInstance<GestionnaireServeurs>();
    const std::optional<Serveur> serveur = co_await serveurs->lireServeurActuel();
    if (!moi)
        co_return;
    // Nothing has been marked or queued yet, so putting the cells back is enough to undo the edit.
    if (!serveur) {
        HelperScreen::afficherSnackBarWarning(moi->_page.page, traduire(QStringLiteral("erreurs.connexion_mysql_non_disponible")));
        moi->_restaurer(restauration);
        co_return;
    }
    // The reference is taken after the last co_await of this method, so it needs no further test
    // of moi.
    Page& page = moi->_page;

    if (champ == QLatin1String("categories")) {
        const QVariantMap choix = nouvelleValeur.toMap();
        QList<qint64> ids;
        for (const QVariant& id : choix.value(QStringLiteral("ids")).toList())
            ids.append(id.toLongLong());
        const qint64 defaut = choix.value(QStringLiteral("defaut")).toLongLong();
        // The cell's text needs the category names, so it is rewritten only once the categories
        // are loaded; the event is sent in either case.
        if (std::holds_alternative<CategoriesChargees>(page.categories->etat()))
            moi->mettreAJourCelluleModifiee(idProduit, QStringLiteral("categorie"), moi->_texteCategories(ids, defaut));
        // The change arrives as "categories" but the grid's column is "categorie", and the key
        // must name the column for the mark to match its cell.
        const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, idProduit, QStringLiteral("categorie"));
        page.marques->ajouterCleOptimiste(cle);
        moi->_enAttente.append({cle, Restauration{.idProduit = idProduit}});
        page.produits->add(ModifierCategoriesProduit{.idProduit = idProduit, .idsCategories = ids, .idCategorieDefaut = defaut});
        co_return;
    }
    if (champ == QLatin1String("attributs")) {
        const QList<AttributProduit> attributs = nouvelleValeur.value<QList<AttributProduit>>();
        const auto libelles = [](const QList<AttributProduit>& liste) {
            QStringList textes;
            for (const AttributProduit& a : liste)
                textes.append(a.toString());
            return textes.join(QStringLiteral(", "));
        };
        QString texte = libelles(attributs);
        // The cell of a product with combinations shows them all. With combinations 7 and 8 and an
        // edit on 7, the text is the new labels of 7, then " / ", then the stored labels of 8.
        if (const Produit* produit = page.grille->cellules()->produit(idProduit); produit && !produit->declinaisons.isEmpty()) {
            QStringList parties;
            for (const DeclinaisonProduit& d : produit->declinaisons)
                parties.append(libelles(idDeclinaison == d.idDeclinaison ? attributs : d.attributs));
            texte = parties.join(QStringLiteral(" / "));
        }
        moi->mettreAJourCelluleModifiee(idProduit, champ, texte);
        page.produits->add(ModifierAttributsProduit{.idProduit = idProduit, .attributs = attributs, .idDeclinaison = idDeclinaison});
        co_return;
    }
    if (champ == QLatin1String("caracteristiques")) {
        const QList<CaracteristiqueProduit> caracteristiques = nouvelleValeur.value<QList<CaracteristiqueProduit>>();
        QStringList textes;
        for (const CaracteristiqueProduit& c : caracteristiques)
            textes.append(c.toString());
        moi->mettreAJourCelluleModifiee(idProduit, champ, textes.join(QStringLiteral(", ")));
        page.produits->add(ModifierCaracteristiquesProduit{
            .idProduit = idProduit, .caracteristiques = caracteristiques, .idDeclinaison = idDeclinaison});
        co_return;
    }

    // Names of the select columns become the shop's ids; a name matching none is 0.
    QString champEnvoye = champ;
    // Stays the typed value unless a branch below replaces it with an id.
    QVariant valeur = nouvelleValeur;
    if (champ == QLatin1String("marque")) {
        valeur = _idDeChoix(page.marquesListe, nouvelleValeur);
    } else if (champ == QLatin1String("fournisseur")) {
        valeur = _idDeChoix(page.fournisseurs, nouvelleValeur);
    } else if (champ == QLatin1String("tax")) {
        champEnvoye = QStringLiteral("id_tax_rules_group");
        // A dash is the choice for no tax group and is sent as 0 without a search in the list.
        valeur = nouvelleValeur.toString() == QLatin1String("-") ? 0 : _idDeChoix(page.groupesTaxes, nouvelleValeur);
    } else if (champ == QLatin1String("url_reecrite")) {
        // The friendly URL is a text of a language, as the editor sends it.
        champEnvoye = QStringLiteral("link_rewrite");
    }

    // A product-level value edited on a combination row marks the product's cells.
    const std::optional<qint64> declinaisonMarquee =
        champsDeclinaisonEdition().contains(champ) ? idDeclinaison : std::nullopt;
    // Built from the name that is sent, not the column's name, so for instance a friendly URL is
    // marked under "link_rewrite".
    const QString cle = HelperScreen::genererCleCellule(TypeEntite::produit, idProduit, champEnvoye, declinaisonMarquee);
    page.marques->ajouterCleOptimiste(cle);
    // The mark and the pending entry are recorded before the event is added, so a refusal that
    // follows at once already finds them to undo.
    moi->_enAttente.append({cle, restauration});

    // Left empty for fields that are not texts of a language.
    std::optional<qint64> idLangue;
    if (champsTraduisiblesEdition().contains(champ)) {
        idLangue = obtenirInstance<GestionnaireConfiguration>()->lireIdLangueSelectionnee();
        // The long texts show what was typed until the next loaded list.
        if (champ != QLatin1String("name"))
            moi->mettreAJourCelluleModifiee(idProduit, champ, nouvelleValeur.toString());
    } else if (champ == QLatin1String("url_reecrite")) {
        idLangue = obtenirInstance<GestionnaireConfiguration>()->lireIdLangueSelectionnee();
    }
    page.produits->add(ModifierProduitParChamp{.idProduit = idProduit,
                                               .champ = champEnvoye,
                                               .ancienneValeur = ancienneValeur,
                                               .nouvelleValeur = valeur,
                                               .idLangue = idLangue,
                                               .idDeclinaison = idDeclinaison});
}

void EditionCelluleProduit::mettreAJourCelluleModifiee(qint64 idProduit, const QString& champ, const QString& texte)
{
    _page.grille->cellules()->definirValeurModifiee(idProduit, champ, texte);
}

void EditionCelluleProduit::ouvrirSelecteurCategories(const Produit& produit)
{
    demarrerDetache(_choisirCategories(QPointer<EditionCelluleProduit>(this), produit));
}

// The product is taken by value because the dialog stays open long after the caller's reference
// may have ended. The page, bloc and selection are copied to locals for the same reason: they must
// not depend on moi during the wait.
QCoro::Task<> EditionCelluleProduit::_choisirCategories(QPointer<EditionCelluleProduit> moi, Produit produit)
{
    const QPointer<QWidget> page(moi->_page.page);
    const std::shared_ptr<CategorieBloc> bloc = moi->_page.categories;
    const QList<qint64> ids = produit.idCategories;
    const std::optional<qint64> defaut = produit.idCategorieDefaut;
    const std::optional<QVariantMap> choix = co_await SelecteurCategorie::ouvrirDialogMultiple(page, bloc, ids, defaut);
    if (!moi)
        co_return;
    // Called before the choice is looked at, so a cancelled dialog also ends the cell's dialog
    // state.
    moi->_page.grille->cellules()->terminerDialogue();
    if (!choix)
        co_return;
    QVariantList anciens;
    for (const qint64 id : produit.idCategories)
        anciens.append(id);
    // Has the same shape as the new value, a map with "ids" and "defaut"; a product without a
    // default category gives 0.
    const QVariantMap ancienne{{QStringLiteral("ids"), anciens}, {QStringLiteral("defaut"), produit.idCategorieDefaut.value_or(0)}};
    moi->modifierProduitParChamp(produit.idProduit, QStringLiteral("categories"), ancienne, *choix);
}

void EditionCelluleProduit::ouvrirSelecteurCaracteristiques(const Produit& produit)
{
    demarrerDetache(_choisirCaracteristiques(QPointer<EditionCelluleProduit>(this), produit));
}

// Follows the same steps as _choisirCategories: local copies, a wait, the test of moi, the end of
// the cell's dialog, then the common road if something was chosen.
QCoro::Task<> EditionCelluleProduit::_choisirCaracteristiques(QPointer<EditionCelluleProduit> moi, Produit produit)
{
    const QPointer<QWidget> page(moi->_page.page);
    const std::shared_ptr<CaracteristiquesBloc> bloc = moi->_page.caracteristiques;
    const QList<CaracteristiqueProduit> initiales = produit.caracteristiques;
    const std::optional<QList<CaracteristiqueProduit>> choix =
        co_await DialogSelectionFeatures::demander(page, bloc, initiales);
    if (!moi)
        co_return;
    moi->_page.grille->cellules()->terminerDialogue();
    if (!choix)
        co_return;
    // Both variants must hold exactly QList<CaracteristiqueProduit>, the type _envoyer asks for;
    // another type that cannot be converted would be read as an empty list.
    moi->modifierProduitParChamp(produit.idProduit, QStringLiteral("caracteristiques"), QVariant::fromValue(initiales),
                                 QVariant::fromValue(*choix));
}

void EditionCelluleProduit::annulerModificationsNonJournalisees()
{
    // The list is emptied before the loop, so an entry is handled once and a later refusal starts
    // from the changes made since.
    const QList<EnAttente> enAttente = std::exchange(_enAttente, {});
    for (const EnAttente& e : enAttente) {
        // A key the queue already lists was journalled: that change went through.
        if (!_page.marques->estOptimiste(e.cle))
            continue;
        _restaurer(e.restauration);
        _page.marques->retirerCleOptimiste(e.cle);
    }
}

void EditionCelluleProduit::_restaurer(const Restauration& restauration)
{
    CellulesProduits* cellules = _page.grille->cellules();
    // A switch's state is kept by the cells object and not rewritten in the model, so it takes
    // this path and returns before the loop.
    if (restauration.interrupteur) {
        const ValeurCellule& ancienne = restauration.valeurs.first();
        cellules->retirerBooleenModifie(restauration.idProduit, *restauration.interrupteur, ancienne.valeur.toBool());
        return;
    }
    for (const ValeurCellule& v : restauration.valeurs)
        _ecrireCellule(restauration.idProduit, restauration.seulementDeclinaison, v.champ, v.valeur);
}

// Scans the whole model on each call, since one product may fill several rows. Without a grid the
// result is empty, and without a combination id each row of the product matches.
QList<int> EditionCelluleProduit::_lignes(qint64 idProduit, std::optional<qint64> idDeclinaison) const
{
    QList<int> lignes;
    const GrilleDonnees* grille = _page.grille->grille();
    if (!grille)
        return lignes;
    const ModeleGrille* modele = grille->modele();
    for (int r = 0; r < modele->rowCount(); ++r) {
        const LigneGrille& ligne = modele->ligne(r);
        if (ligne.value(idProduitEdition).toLongLong() != idProduit)
            continue;
        if (idDeclinaison && ligne.value(idDeclinaisonEdition).toLongLong() != *idDeclinaison)
            continue;
        lignes.append(r);
    }
    return lignes;
}

// Does nothing without a grid or when the model lacks the column, so a caller may write a derived
// price without knowing which price columns are shown. Cells already holding the same value and
// type are left alone.
void EditionCelluleProduit::_ecrireCellule(qint64 idProduit, std::optional<qint64> idDeclinaison, const QString& champ,
                                           const QVariant& valeur)
{
    GrilleDonnees* grille = _page.grille->grille();
    if (!grille)
        return;
    ModeleGrille* modele = grille->modele();
    if (modele->indiceColonne(champ) < 0)
        return;
    for (const int r : _lignes(idProduit, idDeclinaison)) {
        // A text "18" and the number 18 compare equal, yet are not drawn alike.
        const QVariant actuelle = modele->ligne(r).value(champ);
        if (actuelle.typeId() != valeur.typeId() || actuelle != valeur)
            modele->remplacerValeur(r, champ, valeur);
    }
}

// Compares names exactly and returns the first match. A missing list, an empty name and an unknown
// name all give 0, so the caller cannot tell them apart.
qint64 EditionCelluleProduit::_idDeChoix(const QList<QVariantMap>* choix, const QVariant& valeur)
{
    const QString nom = valeur.toString();
    if (!choix || nom.isEmpty())
        return 0;
    for (const QVariantMap& entree : *choix) {
        if (entree.value(QStringLiteral("nom")).toString() == nom)
            return entree.value(QStringLiteral("id")).toLongLong();
    }
    return 0;
}

// Gives the default category's name, or "-" if it is not among the loaded ones. From two
// categories on, a count of the others follows: three ids with the default named Shoes give
// "Shoes|||+2".
QString EditionCelluleProduit::_texteCategories(const QList<qint64>& ids, qint64 defaut) const
{
    QString nom = QStringLiteral("-");
    if (const auto* chargees = std::get_if<CategoriesChargees>(&_page.categories->etat())) {
        // Language 1 is used when the page supplies no function for the viewed language.
        const qint64 langue = _page.idLangueVue ? _page.idLangueVue() : 1;
        for (const Categorie& c : chargees->categories) {
            if (c.idCategorie == defaut) {
                nom = c.lireNom(langue);
                break;
            }
        }
    }
    if (ids.size() >= 2)
        nom += QStringLiteral("|||+") + QString::number(ids.size() - 1);
    return nom;
}
