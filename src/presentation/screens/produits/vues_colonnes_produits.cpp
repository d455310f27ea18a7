/*
 * Applies a set of visible columns, a column order and a display mode to the product grid, from a
 * named view, a stored JSON text, a dialog or a column's menu. A named view passes through
 * _montrerSeulement, which writes the visibility map, and then _mettreAJourColonnes, which informs
 * the page and rebuilds the grid. Saving writes the model out as JSON, and loading checks that
 * JSON completely before it changes anything. Storage and dialog work runs in detached coroutines
 * that hold this object through a QPointer, because it can be destroyed while they wait.
 */
#include "presentation/screens/produits/vues_colonnes_produits.h"

#include "config/constantes_interface.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/map_ordonnee.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/produits/colonnes_produits.h"
#include "presentation/screens/produits/grille_produits.h"
#include "presentation/screens/produits/stockage_vues_colonnes.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <memory>

namespace {

// One row of the view table. The value identifies the view in menu actions and in appliquerVue;
// the order inside colonnes doesn't move columns, since _montrerSeulement only tests whether a key
// is listed.
struct DefinitionVue {
    const char* valeur;
    const char* cleLibelle;
    Pictogramme icone;
    QStringList colonnes;
};

const QList<DefinitionVue>& definitionsVues()
{
    // Built on the first call and shared afterwards. The order of the rows is the order of the
    // menu, and the values must stay Latin-1, because they are read through QLatin1String and
    // fromLatin1.
    static const QList<DefinitionVue> vues{
        {"essentiel", "produits.vue_essentiel", Pictogramme::visibilite,
         {"name", "reference", "ean13", "categorie", "marque", "fournisseur", "prix", "prixTtc", "prixAchat", "quantity", "active"}},
        {"declinaisons", "commun.declinaisons", Pictogramme::listeCaracteristiques,
         {"name", "reference", "idDeclinaison", "attributs", "ean13", "prix", "prixTtc", "prixAchat", "quantity", "active"}},
        {"infos_produit", "produits.vue_infos_produit", Pictogramme::information,
         {"name", "reference", "marque", "fournisseur", "categorie", "caracteristiques", "ean13", "isbn", "upc", "condition",
          "isVirtual", "active", "date_add", "date_upd"}},
        {"prix_poids", "produits.vue_prix_poids", Pictogramme::pourcentage,
         {"name", "reference", "prixAchat", "prix", "prixTtc", "tax", "ecotax", "poids", "largeur", "hauteur", "profondeur",
          "quantity", "additionalShippingCost"}},
        {"stock", "produits.vue_stock", Pictogramme::inventaire,
         {"name", "reference", "ean13", "quantity", "location", "lowStockThreshold", "lowStockAlert", "outOfStock", "marque",
          "fournisseur", "active", "available_for_order", "dateDisponibilite", "date_upd"}},
        {"seo_contenu", "produits.vue_seo_contenu", Pictogramme::document,
         {"url_reecrite", "name", "reference", "metaTitre", "metaDescription", "metaMotsCles", "description",
          "descriptionCourte", "active", "visibility", "on_sale", "online_only", "condition"}},
    };
    return vues;
}

// The order of the columns in the stored default view (the page's visibility map).
const QStringList& ordreVueDefaut()
{
    // Also the filter of what gets saved: a column that is visible but absent from this list is
    // left out of the JSON, so loading that view back hides it. A new column has to be added here
    // to be remembered.
    static const QStringList ordre{
        "id_produit", "idDeclinaison", "logo", "name", "url_reecrite", "reference", "ean13", "upc", "prixAchat", "prix",
        "prixTtc", "quantity", "poids", "marque", "fournisseur", "tax", "categorie", "attributs", "caracteristiques",
        "description", "descriptionCourte", "active", "on_sale", "condition", "show_price", "available_for_order",
        "date_add", "date_upd", "visibility", "online_only", "isbn", "supplierReference", "minimalQuantity", "largeur",
        "hauteur", "profondeur", "ecotax", "unity", "unitPriceRatio", "additionalShippingCost", "lowStockThreshold",
        "lowStockAlert", "location", "outOfStock", "isVirtual", "customizable", "uploadableFiles", "textFields",
        "advancedStockManagement", "dateDisponibilite", "visibleCatalogue", "metaTitre", "metaDescription",
        "metaMotsCles", "texteDisponible", "texteIndisponible", "delaiLivraisonStock", "delaiLivraisonRupture",
        "boutiques"};
    return ordre;
}

// These two commands travel through the same channel as the view values, so no view may bear
// either name: appliquerVue tests the commands first.
const QString valeurChargerDefaut = QStringLiteral("charger_defaut");
const QString valeurSauvegarderDefaut = QStringLiteral("sauvegarder_defaut");
const QString proprieteValeurVue = QStringLiteral("valeurVue");

} // namespace

const QStringList& VuesColonnesProduits::vues()
{
    // Derived from the table, so the list that appliquerVue checks against can't drift from the
    // views in the menu.
    static const QStringList valeurs = [] {
        QStringList v;
        for (const DefinitionVue& d : definitionsVues())
            v.append(QString::fromLatin1(d.valeur));
        return v;
    }();
    return valeurs;
}

QStringList VuesColonnesProduits::colonnesDeVue(const QString& vue)
{
    for (const DefinitionVue& d : definitionsVues()) {
        if (vue == QLatin1String(d.valeur))
            return d.colonnes;
    }
    return {};
}

QByteArray VuesColonnesProduits::jsonVueDefaut(const ModeleColonnesProduits& modele, const QString& modeFiltreCategorie)
{
    QVariantList colonnes;
    for (const QString& cle : ordreVueDefaut()) {
        // _montrerSeulement shows these two whatever the list says, so storing them would add
        // nothing.
        if (cle == QLatin1String("id_produit") || cle == QLatin1String("logo"))
            continue;
        // A key the model doesn't hold counts as hidden. With only "prix" and "name" visible, the
        // result is ["name","prix"], in the order of ordreVueDefaut rather than that of the hash.
        if (modele.colonnesVisibles.value(cle, false))
            colonnes.append(cle);
    }
    // _charger looks up these same three member names; renaming one here makes it fall back to a
    // default there.
    const Ligne vue{{QStringLiteral("colonnes"), colonnes},
                    {QStringLiteral("affichageMode"), modele.modeAffichage},
                    {QStringLiteral("filtreCategorieMode"), modeFiltreCategorie}};
    return ecrireJson(QVariant::fromValue(vue));
}

// The grid and modeFiltreCategorie must be set, since they are used without a test; the other
// callbacks are tested before each call and may stay empty.
VuesColonnesProduits::VuesColonnesProduits(Page page, QObject* parent) : QObject(parent), _page(std::move(page)) {}

void VuesColonnesProduits::remplirMenu(QMenu* menu)
{
    const auto ajouter = [this, menu](Pictogramme icone, const QString& valeur) {
        QAction* action = menu->addAction(Pictogrammes::icone(icone, ConstantesInterface::couleurBleuFonce()), QString());
        // The value is attached to the action itself, so retraduireMenu can find the right text
        // later without a separate list of actions. The text is empty until the call to
        // retraduireMenu that ends remplirMenu.
        action->setProperty(proprieteValeurVue.toUtf8().constData(), valeur);
        connect(action, &QAction::triggered, this, [this, valeur] { appliquerVue(valeur); });
    };
    for (const DefinitionVue& d : definitionsVues())
        ajouter(d.icone, QString::fromLatin1(d.valeur));
    menu->addSeparator();
    ajouter(Pictogramme::telecharger, valeurChargerDefaut);
    ajouter(Pictogramme::sauvegarder, valeurSauvegarderDefaut);
    retraduireMenu(menu);
}

void VuesColonnesProduits::retraduireMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const QString valeur = action->property(proprieteValeurVue.toUtf8().constData()).toString();
        // The divider, or an action added by someone else, has no such property and reads as an
        // empty string; its text is left alone.
        if (valeur.isEmpty())
            continue;
        QString cle;
        for (const DefinitionVue& d : definitionsVues())
            if (valeur == QLatin1String(d.valeur))
                cle = QString::fromLatin1(d.cleLibelle);
        if (valeur == valeurChargerDefaut)
            cle = QStringLiteral("produits.vue_charger_defaut");
        if (valeur == valeurSauvegarderDefaut)
            cle = QStringLiteral("produits.vue_sauvegarder_defaut");
        action->setText(traduire(cle));
    }
}

void VuesColonnesProduits::appliquerVue(const QString& valeur)
{
    if (valeur == valeurChargerDefaut) {
        chargerVueDefaut(true);
        return;
    }
    if (valeur == valeurSauvegarderDefaut) {
        sauvegarderVueDefaut();
        return;
    }
    // Without this test an unknown value would get an empty column list, and _montrerSeulement
    // would hide nearly the whole grid.
    if (!vues().contains(valeur))
        return;
    _montrerSeulement(colonnesDeVue(valeur));
    _mettreAJourColonnes();
    // The other views keep the current mode, so choosing "stock" after "declinaisons" still shows
    // one row per combination.
    if (valeur == QLatin1String("declinaisons"))
        changerModeAffichage(ColonnesProduits::modeDeclinaisons);
}

void VuesColonnesProduits::_montrerSeulement(const QStringList& colonnes)
{
    QHash<QString, bool>& visibles = _page.grille->modeleColonnes().colonnesVisibles;
    // Walks the keys the model already has: a listed key unknown to the model is not added. For
    // the list "name" and "prix", those two, the id and the picture become true and the other keys
    // false.
    for (auto it = visibles.begin(); it != visibles.end(); ++it)
        it.value() = it.key() == QLatin1String("id_produit") || it.key() == QLatin1String("logo") || colonnes.contains(it.key());
    // Comes after the loop, which may just have set this key to false, and insert also creates it
    // if it is absent.
    if (obtenirInstance<GestionnaireConfiguration>()->estMultiBoutique())
        visibles.insert(QStringLiteral("boutiques"), true);
}

void VuesColonnesProduits::_mettreAJourColonnes()
{
    // The page hears of the new columns before the grid is rebuilt, so its loads already follow
    // them by then.
    if (_page.colonnesChangees)
        _page.colonnesChangees();
    _page.grille->reconstruire();
}

void VuesColonnesProduits::changerModeAffichage(const QString& mode)
{
    if (mode.isEmpty())
        return;
    ModeleColonnesProduits& modele = _page.grille->modeleColonnes();
    // The model changes first, so that both the page's callback and the rebuild see the new mode.
    modele.definirModeAffichage(mode);
    if (_page.modeAffichageChange)
        _page.modeAffichageChange(mode);
    // The same products, in the other layout.
    _mettreAJourColonnes();
}

void VuesColonnesProduits::chargerVueDefaut(bool afficherFeedback)
{
    demarrerDetache(_charger(QPointer<VuesColonnesProduits>(this), afficherFeedback));
}

// Static, with the object passed as a QPointer: the coroutine keeps its own copy of the parameter,
// which turns null if the object is destroyed during the wait, where a plain this would dangle.
QCoro::Task<> VuesColonnesProduits::_charger(QPointer<VuesColonnesProduits> moi, bool afficherFeedback)
{
    const QString cle = cleVueDefaut;
    const std::optional<QString> texte = co_await StockageVuesColonnes::lire(cle);
    if (!moi)
        co_return;
    // Uses moi without a test, which holds only because it is called after the check above and no
    // co_await follows.
    const auto aucune = [&moi, afficherFeedback] {
        if (afficherFeedback)
            HelperScreen::afficherSnackBarWarning(moi->_page.page, traduire(QStringLiteral("produits.vue_defaut_aucune")));
    };
    if (!texte) {
        aucune();
        co_return;
    }
    const QVariant lu = lireJson(texte->toUtf8());
    // Only a JSON object is accepted; an array such as ["name"] is treated as if no default view
    // were stored.
    if (lu.typeId() != qMetaTypeId<Ligne>()) {
        aucune();
        co_return;
    }
    const Ligne vue = lu.value<Ligne>();
    // A missing member takes its default, whereas one of the wrong type rejects the whole view
    // just below, before the model or the page has been touched.
    const QVariant colonnes = vue.valeur(QStringLiteral("colonnes"), QVariantList{});
    const QVariant mode = vue.valeur(QStringLiteral("affichageMode"), ColonnesProduits::modeProduits);
    const QVariant filtre = vue.valeur(QStringLiteral("filtreCategorieMode"), QStringLiteral("actuelle"));
    if (colonnes.typeId() != QMetaType::QVariantList || mode.typeId() != QMetaType::QString
        || filtre.typeId() != QMetaType::QString) {
        aucune();
        co_return;
    }
    // Only this page writes the mode: an unknown one is left aside.
    const QString modeLu = mode.toString();
    if ((modeLu == ColonnesProduits::modeProduits || modeLu == ColonnesProduits::modeDeclinaisons)
        && modeLu != moi->_page.grille->modeleColonnes().modeAffichage)
        moi->changerModeAffichage(modeLu);
    // Changing the filter makes the page read the products again, so an equal value is not passed
    // on.
    if (filtre.toString() != moi->_page.modeFiltreCategorie() && moi->_page.changerModeFiltreCategorie)
        moi->_page.changerModeFiltreCategorie(filtre.toString());
    QStringList listees;
    for (const QVariant& c : colonnes.toList())
        listees.append(c.toString());
    moi->_montrerSeulement(listees);
    moi->_mettreAJourColonnes();
    if (afficherFeedback)
        HelperScreen::afficherSnackBarSucces(moi->_page.page, traduire(QStringLiteral("produits.vue_defaut_chargee")));
}

void VuesColonnesProduits::sauvegarderVueDefaut()
{
    demarrerDetache(_sauvegarder(QPointer<VuesColonnesProduits>(this)));
}

QCoro::Task<> VuesColonnesProduits::_sauvegarder(QPointer<VuesColonnesProduits> moi)
{
    // The model is read before the first wait, so the view saved is the one on screen at the time
    // of the request, and moi needs no test yet.
    const QByteArray json = jsonVueDefaut(moi->_page.grille->modeleColonnes(), moi->_page.modeFiltreCategorie());
    const QString cle = cleVueDefaut;
    co_await StockageVuesColonnes::ecrire(cle, json);
    // The write has finished by now whether or not the page still exists; only the message depends
    // on it.
    if (moi)
        HelperScreen::afficherSnackBarSucces(moi->_page.page, traduire(QStringLiteral("produits.vue_defaut_sauvegardee")));
}

void VuesColonnesProduits::afficherDialogueReorganisation()
{
    demarrerDetache(_reorganiser(QPointer<VuesColonnesProduits>(this)));
}

QCoro::Task<> VuesColonnesProduits::_reorganiser(QPointer<VuesColonnesProduits> moi)
{
    if (moi->_page.definirDialogueOuvert)
        moi->_page.definirDialogueOuvert(true);
    ModeleColonnesProduits& modele = moi->_page.grille->modeleColonnes();
    // The dialog edits its own copies; each change is carried into the model and shown.
    auto visibilite = std::make_shared<QHash<QString, bool>>(modele.colonnesVisibles);
    // Shared pointers, because the dialog and both callbacks must work on the same copies for as
    // long as any of them lives.
    auto ordre = std::make_shared<QStringList>(modele.ordreColonnes);
    // Replaces both the visibility and the order as a whole, so the dialog's copies win over any
    // change made to the model while it is open.
    const auto appliquer = [moi, visibilite, ordre] {
        if (!moi)
            return;
        ModeleColonnesProduits& m = moi->_page.grille->modeleColonnes();
        m.colonnesVisibles = *visibilite;
        m.ordreColonnes = *ordre;
        moi->_mettreAJourColonnes();
    };
    // Resets the order only and leaves visibility as it is. It writes into the shared list, so the
    // dialog's copy is reset along with the model.
    const auto reinitialiser = [moi, ordre] {
        if (!moi)
            return;
        *ordre = ColonnesProduits::ordreInitial();
        moi->_page.grille->modeleColonnes().ordreColonnes = *ordre;
        moi->_mettreAJourColonnes();
    };
    const QPointer<QWidget> page(moi->_page.page);
    co_await HelperScreen::afficherDialogueReorganisationColonnes(visibilite, page, &ColonnesProduits::obtenirNomColonne,
                                                                  appliquer, reinitialiser, ordre);
    // Lowers the flag raised before the dialog, provided the object outlived the wait.
    if (moi && moi->_page.definirDialogueOuvert)
        moi->_page.definirDialogueOuvert(false);
}

void VuesColonnesProduits::afficherMenuContextuelColonne(QPoint position, const QString& champ)
{
    const bool affichee = _page.grille->modeleColonnes().colonnesVisibles.value(champ, false);
    QPointer<VuesColonnesProduits> moi(this);
    // Inverts the visibility found at the moment of the click, not the value of affichee read when
    // the menu opened.
    const auto basculer = [moi, champ] {
        if (!moi)
            return;
        QHash<QString, bool>& visibles = moi->_page.grille->modeleColonnes().colonnesVisibles;
        visibles.insert(champ, !visibles.value(champ, false));
        moi->_mettreAJourColonnes();
    };
    const auto reorganiser = [moi] {
        if (moi)
            moi->afficherDialogueReorganisation();
    };
    // The grid is passed as a QPointer, which turns null if that widget is destroyed while the
    // menu is open.
    demarrerDetache(HelperScreen::afficherMenuContextuelHeader(_page.page, position, affichee, champ, reorganiser, basculer,
                                                               QPointer<GrilleDonnees>(_page.grille->grille())));
}
