#include "presentation/screens/produits/grille_produits.h"

#include "config/enumerations.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/lignes_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/ordre_tabulation.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const QString champIdProduit = QStringLiteral("id_produit");
const QString champIdDeclinaison = QStringLiteral("idDeclinaison");
// From this many products the rows are built off the UI thread (some 100 ms at 50,000).
constexpr qsizetype seuilLignesHorsFil = 2000;

// One field of a list's rows: read by its place in the names the rows of one build share (a
// lookup by name per row takes some 20 ms over 50,000 rows), by name in a row of its own names.
class LectureChamp {
public:
    LectureChamp(const QList<LigneGrille>& lignes, const QString& champ) : _champ(champ)
    {
        if (!lignes.isEmpty() && lignes.first().champs()) {
            _champs = lignes.first().champs();
            _position = _champs->position(champ);
        }
    }

    QVariant operator()(const LigneGrille& ligne) const
    {
        if (!_champs || ligne.champs() != _champs)
            return ligne.value(_champ);
        return _position >= 0 ? ligne.valeurA(_position) : QVariant();
    }

private:
    QString _champ;
    const ChampsLigne* _champs = nullptr;
    int _position = -1;
};

bool memesLignes(const QList<LigneGrille>& a, const QList<LigneGrille>& b)
{
    if (a.size() != b.size())
        return false;
    const LectureChamp produitA(a, champIdProduit);
    const LectureChamp produitB(b, champIdProduit);
    const LectureChamp declinaisonA(a, champIdDeclinaison);
    const LectureChamp declinaisonB(b, champIdDeclinaison);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (produitA(a.at(i)) != produitB(b.at(i)) || declinaisonA(a.at(i)) != declinaisonB(b.at(i)))
            return false;
    }
    return true;
}

} // namespace

// The rows of the products that changed, each from the place of its first row, and the count of
// rows of the whole list.
struct ProduitsChangesGrille {
    struct LignesProduit {
        int debut = 0;
        QList<LigneGrille> lignes;
    };
    QList<LignesProduit> produits;
    int rangees = 0;
};

namespace {

// The products whose rows may differ from the rows built from `avant`, each with its rows and
// the place of its first row: one pass that compares the products (their unchanged texts are
// shared, so compared in no time), never their rows. None when the list changed otherwise
// (other products, another order, another count of rows): then every row is built again.
std::optional<ProduitsChangesGrille> lignesProduitsChanges(const QList<Produit>& avant, const QList<Produit>& apres,
                                                          const QSet<qint64>& retouches,
                                                          const ContexteLignesProduits& contexte, qsizetype debut,
                                                          qsizetype fin)
{
    if (avant.size() != apres.size())
        return std::nullopt;
    ProduitsChangesGrille changes;
    int& rangee = changes.rangees;
    for (qsizetype i = debut; i < fin; ++i) {
        const Produit& ancien = avant.at(i);
        const Produit& nouveau = apres.at(i);
        if (ancien.idProduit != nouveau.idProduit)
            return std::nullopt;
        const int lignes = LignesProduits::nombreLignes(ancien, contexte);
        if (retouches.contains(nouveau.idProduit) || !(ancien == nouveau)) {
            if (LignesProduits::nombreLignes(nouveau, contexte) != lignes)
                return std::nullopt;
            changes.produits.append({rangee, LignesProduits::lignesDuProduit(nouveau, contexte)});
        }
        rangee += lignes;
    }
    return changes;
}

std::optional<ProduitsChangesGrille> lignesProduitsChanges(const QList<Produit>& avant, const QList<Produit>& apres,
                                                          const QSet<qint64>& retouches,
                                                          const ContexteLignesProduits& contexte)
{
    return lignesProduitsChanges(avant, apres, retouches, contexte, 0, apres.size());
}

// The slices of one comparison, in order, as one: each slice's rows placed after the former's.
std::optional<ProduitsChangesGrille> joindreChanges(QList<std::optional<ProduitsChangesGrille>> tranches)
{
    ProduitsChangesGrille changes;
    for (std::optional<ProduitsChangesGrille>& tranche : tranches) {
        if (!tranche)
            return std::nullopt;
        for (ProduitsChangesGrille::LignesProduit& produit : tranche->produits) {
            produit.debut += changes.rangees;
            changes.produits.append(std::move(produit));
        }
        changes.rangees += tranche->rangees;
    }
    return changes;
}

} // namespace

GrilleProduits::GrilleProduits(MarquesCellules* marques, Rappels rappels, QWidget* parent)
    : QWidget(parent),
      _rappels(std::move(rappels)),
      _marques(marques),
      _modele(ModeleColonnesProduits::initial()),
      _cellules(nullptr),
      _pile(new QStackedWidget(this)),
      _hoteGrille(new QWidget(_pile)),
      _disposition(new QVBoxLayout(_hoteGrille))
{
    setObjectName(QStringLiteral("grilleProduits"));
    ActionsCellulesProduits actions;
    if (_rappels.actionsCellules)
        _rappels.actionsCellules(actions);
    // The cells' dialogs, whatever the page set, pass through one place.
    QPointer<GrilleProduits> moi(this);
    actions.ouvrirPopup = [moi](QString cle, Produit produit, std::optional<DeclinaisonProduit> declinaison) {
        if (moi)
            moi->_ouvrirPopupPourColonne(cle, produit, declinaison);
    };
    actions.gererClicImage = [moi](Produit produit) {
        if (moi)
            moi->_ouvrirPopupPourColonne(QStringLiteral("logo"), produit, std::nullopt);
    };
    _cellules = new CellulesProduits(marques, std::move(actions), this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_pile);
    _disposition->setContentsMargins(0, 0, 0, 0);
    _pile->addWidget(_hoteGrille);
    _vide = new WidgetEtatVide(Pictogramme::inventaire, TexteEtatVide::cle(QStringLiteral("produits.aucun_produit")),
                               TexteEtatVide::cle(QStringLiteral("produits.etat_vide_description")),
                               TexteEtatVide::cle(QStringLiteral("commun.ajouter_produit")),
                               [this] {
                                   if (_rappels.ajouterProduit)
                                       _rappels.ajouterProduit();
                               },
                               std::nullopt, nullptr, _pile);
    _vide->setObjectName(QStringLiteral("produitsVides"));
    _pile->addWidget(_vide);
}

GrilleProduits::~GrilleProduits()
{
    // The grid's callbacks read this object: the grid goes first.
    delete _grille.data();
}

GrilleDonnees* GrilleProduits::grille() const
{
    return _grille.data();
}

ContexteLignesProduits GrilleProduits::_contexte() const
{
    const std::optional<qint64> langue = _rappels.idLangue ? std::optional(_rappels.idLangue()) : std::nullopt;
    return ContexteLignesProduits::depuis(_modele, langue, *obtenirInstance<GestionnaireConfiguration>());
}

void GrilleProduits::afficherProduits(std::shared_ptr<const QList<Produit>> produits)
{
    _produits = std::move(produits);
    _cellules->definirProduits(_produits);
    _cellules->viderModifications();
    if (!_produits || _produits->isEmpty()) {
        _pile->setCurrentWidget(_vide);
        _lignesMontrees(_produits);
        return;
    }
    _pile->setCurrentWidget(_hoteGrille);
    if (!_grille) {
        _construireGrille();
        return;
    }
    const ContexteLignesProduits contexte = _contexte();
    _cellules->definirContexte(contexte);
    // Rows still being built are those of an older list: this one is built anew. Otherwise only
    // the rows of the products that changed are written, compared off the UI thread for a long list.
    if (_peutComparerProduits(contexte)) {
        if (_produits->size() >= seuilLignesHorsFil) {
            demarrerDetache(_comparerProduitsHorsFil(QPointer<GrilleProduits>(this), ++_generationLignes, _produits, contexte));
            return;
        }
        const std::optional<ProduitsChangesGrille> changes =
            lignesProduitsChanges(_sourceLignes, *_produits, _produitsRetouches, contexte);
        if (changes && _appliquerProduitsChanges(*changes)) {
            _retenirSourceLignes(*_produits, contexte);
            _montrerProduitAjoute(true);
            _lignesMontrees(_produits);
            return;
        }
    }
    _afficherToutesLignes(contexte);
}

void GrilleProduits::_afficherToutesLignes(const ContexteLignesProduits& contexte)
{
    _construireLignes(contexte, [this, contexte, produits = _produits](QList<LigneGrille> lignes) {
        _mettreAJourLignes(std::move(lignes));
        _retenirSourceLignes(*produits, contexte);
        _montrerProduitAjoute(true);
        _selectionnerProduitAttendu();
        _lignesMontrees(produits);
    });
}

void GrilleProduits::_construireLignes(ContexteLignesProduits contexte, std::function<void(QList<LigneGrille>)> suite)
{
    const int generation = ++_generationLignes;
    if (_produits->size() < seuilLignesHorsFil) {
        _lignesEnConstruction = false;
        suite(LignesProduits::convertirProduitsEnRows(*_produits, contexte));
        return;
    }
    _lignesEnConstruction = true;
    demarrerDetache(_construireLignesHorsFil(QPointer<GrilleProduits>(this), generation, _produits, std::move(contexte),
                                             std::move(suite)));
}

QCoro::Task<> GrilleProduits::_construireLignesHorsFil(QPointer<GrilleProduits> moi, int generation,
                                                       std::shared_ptr<const QList<Produit>> produits,
                                                       ContexteLignesProduits contexte,
                                                       std::function<void(QList<LigneGrille>)> suite)
{
    // The other thread reads a copy of its own: the holder may change its list in place meanwhile.
    const auto construire = [liste = QList<Produit>(*produits), contexte] {
        return LignesProduits::convertirProduitsEnRows(liste, contexte);
    };
    QList<LigneGrille> lignes = co_await calculerHorsFil(construire);
    // A newer list, or a new grid, asked for other rows meanwhile.
    if (!moi || generation != moi->_generationLignes)
        co_return;
    moi->_lignesEnConstruction = false;
    suite(std::move(lignes));
}

void GrilleProduits::remplacerProduits(std::shared_ptr<const QList<Produit>> produits)
{
    const bool affiches = lignesAJour();
    _produits = std::move(produits);
    _cellules->definirProduits(_produits);
    if (affiches)
        _produitsAffiches = _produits;
}

void GrilleProduits::_lignesMontrees(std::shared_ptr<const QList<Produit>> produits)
{
    _produitsAffiches = std::move(produits);
    Q_EMIT lignesAffichees();
}

void GrilleProduits::_retenirSourceLignes(const QList<Produit>& produits, const ContexteLignesProduits& contexte)
{
    // The former products may be their last copy: a long list is freed off the UI thread.
    QList<Produit> anciens = std::exchange(_sourceLignes, produits);
    if (anciens.size() >= seuilLignesHorsFil)
        libererHorsFil(std::make_shared<QList<Produit>>(std::move(anciens)));
    _contexteLignes = contexte;
    _produitsRetouches.clear();
}

bool GrilleProduits::_peutComparerProduits(const ContexteLignesProduits& contexte) const
{
    return !_lignesEnConstruction && _contexteLignes && _contexteLignes->memesLignes(contexte)
           && _sourceLignes.size() == _produits->size();
}

QCoro::Task<> GrilleProduits::_comparerProduitsHorsFil(QPointer<GrilleProduits> moi, int generation,
                                                       std::shared_ptr<const QList<Produit>> produits,
                                                       ContexteLignesProduits contexte)
{
    // Copies of their own for the other thread: the holder may change its list in place meanwhile.
    const QSet<qint64> retouches = moi->_produitsRetouches;
    const QList<Produit> apres = *produits;
    // In a few slices at once: the page waits for the slowest, not for the whole list in turn.
    const QList<Produit> avant = moi->_sourceLignes;
    const qsizetype nombreTranches = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 4);
    const qsizetype parTranche = (apres.size() + nombreTranches - 1) / nombreTranches;
    std::vector<QCoro::Task<std::optional<ProduitsChangesGrille>>> comparaisons;
    for (qsizetype debut = 0; debut < apres.size(); debut += parTranche) {
        const qsizetype fin = std::min(debut + parTranche, apres.size());
        comparaisons.push_back(calculerHorsFil([avant, apres, retouches, contexte, debut, fin] {
            return lignesProduitsChanges(avant, apres, retouches, contexte, debut, fin);
        }));
    }
    QList<std::optional<ProduitsChangesGrille>> tranches;
    for (QCoro::Task<std::optional<ProduitsChangesGrille>>& comparaison : comparaisons)
        tranches.append(co_await std::move(comparaison));
    std::optional<ProduitsChangesGrille> changes = joindreChanges(std::move(tranches));
    // A newer list, or a new grid, came meanwhile.
    if (!moi || generation != moi->_generationLignes || !moi->_grille)
        co_return;
    // What was written in the grid since the comparison began is compared again at the next list.
    QSet<qint64> retouchesDepuis = moi->_produitsRetouches;
    retouchesDepuis.subtract(retouches);
    if (!changes || !moi->_appliquerProduitsChanges(*changes)) {
        moi->_afficherToutesLignes(contexte);
        co_return;
    }
    moi->_retenirSourceLignes(apres, contexte);
    moi->_produitsRetouches = std::move(retouchesDepuis);
    moi->_montrerProduitAjoute(true);
    moi->_lignesMontrees(std::move(produits));
}

bool GrilleProduits::_appliquerProduitsChanges(const ProduitsChangesGrille& changes)
{
    ModeleGrille* modele = _grille->modele();
    if (changes.rangees != modele->rowCount())
        return false;
    for (const ProduitsChangesGrille::LignesProduit& change : changes.produits) {
        for (int l = 0; l < change.lignes.size(); ++l) {
            const LigneGrille& ancienne = modele->ligne(change.debut + l);
            const LigneGrille& nouvelle = change.lignes.at(l);
            if (ancienne.value(champIdProduit) != nouvelle.value(champIdProduit)
                || ancienne.value(champIdDeclinaison) != nouvelle.value(champIdDeclinaison))
                return false;
            _mettreAJourCellules(change.debut + l, nouvelle);
        }
    }
    return true;
}

void GrilleProduits::_mettreAJourCellules(int rangee, const LigneGrille& nouvelle)
{
    ModeleGrille* modele = _grille->modele();
    const LigneGrille& ancienne = modele->ligne(rangee);
    if (!nouvelle.champs())
        return;
    const QStringList& champs = nouvelle.champs()->noms();
    for (int i = 0; i < champs.size(); ++i) {
        if (ancienne.value(champs.at(i)) != nouvelle.valeurA(i))
            modele->remplacerValeur(rangee, champs.at(i), nouvelle.valeurA(i));
    }
}

void GrilleProduits::_mettreAJourLignes(QList<LigneGrille> lignes)
{
    ModeleGrille* modele = _grille->modele();
    if (memesLignes(modele->lignes(), lignes)) {
        // The same rows with other values (another language, other tax rates): one change
        // over every cell, the current cell and the selection kept.
        modele->actualiserLignes(std::move(lignes));
        return;
    }
    // Other rows: the current product stays current when it is still there.
    std::optional<qint64> idCourant;
    int colonneCourante = 0;
    if (const std::optional<PositionCellule> courante = _grille->celluleCourante()) {
        idCourant = modele->ligne(_grille->ligneModele(courante->ligne)).value(champIdProduit).toLongLong();
        colonneCourante = courante->colonne;
    }
    _grille->definirLignes(std::move(lignes));
    _mettreAJourNombreSelections();
    if (idCourant) {
        if (const std::optional<int> ligne = _ligneDuProduit(*idCourant))
            _grille->definirCelluleCourante(*ligne, colonneCourante);
    }
}

void GrilleProduits::_construireGrille()
{
    const ContexteLignesProduits contexte = _contexte();
    _cellules->definirContexte(contexte);
    _construireLignes(contexte, [this, contexte, produits = _produits](QList<LigneGrille> lignes) {
        if (lignes.size() < seuilLignesHorsFil) {
            _creerGrille(contexte, std::move(lignes));
            _retenirSourceLignes(*produits, contexte);
            _selectionnerProduitAttendu();
            _lignesMontrees(produits);
            return;
        }
        // A long list: the new grid is built empty and takes its rows on a later turn, so that
        // building it, taking the rows and the first layout of the rows never run in one stretch.
        // The rows count as being built until then (a product to select waits for them).
        _creerGrille(contexte, {});
        _lignesEnConstruction = true;
        const int generation = _generationLignes;
        QTimer::singleShot(1, Qt::PreciseTimer, this,
                           [this, generation, contexte, produits, lignes = std::move(lignes)]() mutable {
                               // Another list or grid asked for other rows meanwhile.
                               if (generation != _generationLignes || !_grille)
                                   return;
                               _lignesEnConstruction = false;
                               _grille->definirLignes(std::move(lignes));
                               _retenirSourceLignes(*produits, contexte);
                               _montrerProduitAjoute(false);
                               _selectionnerProduitAttendu();
                               _lignesMontrees(produits);
                           });
    });
}

void GrilleProduits::_selectionnerProduitAttendu()
{
    if (const std::optional<qint64> id = std::exchange(_produitASelectionner, std::nullopt))
        selectionnerProduit(*id);
}

void GrilleProduits::_creerGrille(const ContexteLignesProduits& contexte, QList<LigneGrille> lignes)
{
    QList<ColonneGrille> colonnes = ColonnesProduits::construireColonnes(
        _modele, contexte.multiBoutique, HelperScreen::estModeApiPourProduits(),
        [this](const QString& cle, OptionsColonne options) { return _cellules->habiller(cle, std::move(options)); });
    OptionsDataGrid options;
    options.evenements.onLoaded = [this](GrilleDonnees* grille) { _surGrilleChargee(grille); };
    options.evenements.onChanged = [this](const ChangementCellule& changement) {
        if (_rappels.modificationCellule)
            _rappels.modificationCellule(changement);
    };
    options.evenements.rowColorCallback = [this](const LigneGrille& ligne) -> std::optional<QColor> {
        if (_etatsSuppression.isEmpty())
            return std::nullopt;
        const auto etat = _etatsSuppression.constFind(ligne.value(champIdProduit).toLongLong());
        if (etat == _etatsSuppression.constEnd())
            return std::nullopt;
        return HelperScreen::couleurFondSuppression(*etat);
    };
    options.evenements.onRowSecondaryTap = [this](const EvenementLigneGrille& evenement) {
        const qint64 idProduit = evenement.valeurs.value(champIdProduit).toLongLong();
        const Produit* produit = _cellules->produit(idProduit);
        if (!produit || !_rappels.clicDroitProduit)
            return;
        const QString cleActif = CellulesProduits::cleCellule(idProduit, QStringLiteral("active"));
        bool actif = evenement.valeurs.value(QStringLiteral("active"), true).toBool();
        if (_cellules->booleensModifies().contains(cleActif))
            actif = _cellules->booleensModifies().value(cleActif);
        _rappels.clicDroitProduit(*produit, actif, evenement.positionGlobale,
                                  _cellules->declinaisonDeLigne(evenement.valeurs));
    };
    delete _grille;
    GrilleDonnees* grille = HelperScreen::construireDataGridComplet(
        true, std::move(colonnes), _versionGrille, std::move(lignes), std::move(options), _hoteGrille);
    _disposition->addWidget(grille);
    OrdreTabulation::suivreLecture(_hoteGrille);
}

void GrilleProduits::_surGrilleChargee(GrilleDonnees* grille)
{
    _grille = grille;
    _cellules->definirGrille(grille);
    // A value written in a row outside a list (an edit, a value shown until the next list): its
    // product's rows are compared again at the next list, whatever its product.
    connect(grille->modele(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& debut, const QModelIndex& fin, const QList<int>& roles) {
                if (!roles.contains(Qt::EditRole))
                    return;
                const ModeleGrille* modele = _grille->modele();
                for (int r = debut.row(); r <= fin.row(); ++r)
                    _produitsRetouches.insert(modele->ligne(r).value(champIdProduit).toLongLong());
            });
    if (_rappels.menuColonne) {
        connect(grille, &GrilleDonnees::menuColonneDemande, this,
                [this](const QString& champ, const QPoint& position) { _rappels.menuColonne(champ, position); });
    }
    for (QTableView* vue : {grille->vueDebut(), grille->vuePrincipale(), grille->vueFin()})
        vue->installEventFilter(this);
    QItemSelectionModel* selection = grille->vuePrincipale()->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { _mettreAJourNombreSelections(); });
    // Any move in the grid disarms a switch; arming comes after it, on the click's release.
    const auto desarmer = [this] { _cellules->toggleArme()->definir(std::nullopt); };
    connect(selection, &QItemSelectionModel::currentChanged, this, desarmer);
    connect(grille, &GrilleDonnees::triChange, this, desarmer);
    _nombreSelections = 0;
    _cellules->definirNombreSelections(0);
    Q_EMIT nombreSelectionsChange(0);
    _decrireClavier();

    if (_etatGrilleSauvegarde) {
        HelperScreen::restaurerEtatDataGrid(grille, *_etatGrilleSauvegarde);
        _etatGrilleSauvegarde.reset();
    }
    _montrerProduitAjoute(false);
}

void GrilleProduits::_montrerProduitAjoute(bool dernierEssai)
{
    if (!_idProduitAjoute || !_grille)
        return;
    _grille->trier(champIdProduit, Qt::AscendingOrder);
    const std::optional<int> ligne = _ligneDuProduit(*_idProduitAjoute);
    // The holder's list may bring the new product only with the loaded state after the add:
    // the id waits for it once, then is dropped (a product of another category).
    if (!ligne) {
        if (dernierEssai)
            _idProduitAjoute.reset();
        return;
    }
    _idProduitAjoute.reset();
    _grille->definirCelluleCourante(*ligne, 0);
    QPointer<GrilleDonnees> g(_grille);
    const int rangee = *ligne;
    QTimer::singleShot(150, this, [g, rangee] {
        if (g)
            g->vuePrincipale()->scrollTo(g->vuePrincipale()->model()->index(rangee, 0));
    });
}

std::optional<int> GrilleProduits::_ligneDuProduit(qint64 idProduit) const
{
    if (!_grille)
        return std::nullopt;
    // The product's rows found in the model's own rows (no cell read through the views), then
    // the first of them the views show.
    const ModeleGrille* modele = _grille->modele();
    const QList<LigneGrille>& lignes = modele->lignes();
    const LectureChamp lireId(lignes, champIdProduit);
    std::optional<int> premiere;
    for (int r = 0; r < lignes.size(); ++r) {
        if (lireId(lignes.at(r)).toLongLong() != idProduit)
            continue;
        const int affichee = _grille->modeleFiltre()->mapFromSource(modele->index(r, 0)).row();
        if (affichee >= 0 && (!premiere || affichee < *premiere))
            premiere = affichee;
    }
    return premiere;
}

void GrilleProduits::_mettreAJourNombreSelections()
{
    if (!_grille)
        return;
    const int nombre = static_cast<int>(_grille->lignesSelectionnees().size());
    if (nombre == _nombreSelections)
        return;
    _nombreSelections = nombre;
    _cellules->definirNombreSelections(nombre);
    Q_EMIT nombreSelectionsChange(nombre);
}

void GrilleProduits::reconstruire()
{
    ++_versionGrille;
    if (_produits && !_produits->isEmpty())
        _construireGrille();
}

void GrilleProduits::reconstruireTrieParId()
{
    _etatGrilleSauvegarde = EtatDataGrid{champIdProduit, Qt::AscendingOrder};
    reconstruire();
}

void GrilleProduits::viderFiltres()
{
    if (_grille)
        reconstruire();
    HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("commun.filtres_vides")));
}

void GrilleProduits::produitAjoute(qint64 idProduit)
{
    _idProduitAjoute = idProduit;
    reconstruire();
}

void GrilleProduits::produitSupprime()
{
    if (_grille)
        _etatGrilleSauvegarde = HelperScreen::sauvegarderEtatDataGrid(_grille);
    _etatsSuppression.clear();
    reconstruire();
}

void GrilleProduits::ouvrirPopup(const QString& cle, const Produit& produit,
                                 const std::optional<DeclinaisonProduit>& declinaison)
{
    _cellules->ouvrirPopupPourColonne(cle, produit, declinaison);
}

void GrilleProduits::ouvrirImages(const Produit& produit)
{
    _cellules->gererClicImage(produit);
}

bool GrilleProduits::dialogueOuvert() const
{
    return _cellules->dialogueOuvert();
}

void GrilleProduits::_ouvrirPopupPourColonne(const QString& cle, const Produit& produit,
                                             const std::optional<DeclinaisonProduit>& declinaison)
{
    const PopupsProduits& popups = _rappels.popups;
    const QPointer<CellulesProduits> cellules(_cellules);
    const PopupsProduits::Fin fin = [cellules] {
        if (cellules)
            cellules->terminerDialogue();
    };
    if (_rappels.dialogueOuvert && _rappels.dialogueOuvert()) {
        fin();
        return;
    }
    if (cle == QLatin1String("logo") && popups.images) {
        popups.images(produit, fin);
    } else if (cle == QLatin1String("categorie") && popups.categories) {
        popups.categories(produit, fin);
    } else if (cle == QLatin1String("attributs") && popups.attributs) {
        popups.attributs(produit, declinaison, fin);
    } else if (cle == QLatin1String("caracteristiques") && popups.caracteristiques) {
        popups.caracteristiques(produit, declinaison, fin);
    } else if (((cle == QLatin1String("prix")) || (cle == QLatin1String("prix_speciaux") && declinaison))
               && popups.prixSpeciaux) {
        // The "%" badge of a price opens the row's prices; the menu's entry, a combination's.
        popups.prixSpeciaux(produit, declinaison, fin);
    } else if ((cle == QLatin1String("description") || cle == QLatin1String("descriptionCourte")) && popups.description) {
        // The description's editor is started; the cells do not wait for it.
        fin();
        popups.description(produit, cle == QLatin1String("descriptionCourte"));
    } else {
        fin();
    }
}

void GrilleProduits::marquerSuppression(const QList<qint64>& idsProduits, EtatSuppressionLigne etat)
{
    for (const qint64 id : idsProduits)
        _etatsSuppression.insert(id, etat);
    _redessiner();
}

void GrilleProduits::viderEtatsSuppression()
{
    if (_etatsSuppression.isEmpty())
        return;
    _etatsSuppression.clear();
    _redessiner();
}

void GrilleProduits::_redessiner()
{
    if (!_grille)
        return;
    for (QTableView* vue : {_grille->vueDebut(), _grille->vuePrincipale(), _grille->vueFin()})
        vue->viewport()->update();
}

void GrilleProduits::_decrireClavier()
{
    if (!_grille)
        return;
    const QString aide = traduire(QStringLiteral("produits.aide_clavier_grille"));
    for (QTableView* vue : {_grille->vueDebut(), _grille->vuePrincipale(), _grille->vueFin()})
        vue->setAccessibleDescription(aide);
}

void GrilleProduits::actualiserColonnes()
{
    if (!_grille)
        return;
    _grille->retraduireColonnes(ColonnesProduits::construireColonnes(
        _modele, _contexte().multiBoutique, HelperScreen::estModeApiPourProduits(), nullptr));
}

void GrilleProduits::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange) {
        _decrireClavier();
        actualiserColonnes();
    }
    QWidget::changeEvent(evenement);
}

bool GrilleProduits::selectionnerProduit(qint64 idProduit)
{
    // The rows being built: the product is made current once they are shown.
    if (_lignesEnConstruction) {
        _produitASelectionner = idProduit;
        return true;
    }
    const std::optional<int> ligne = _ligneDuProduit(idProduit);
    if (!ligne)
        return false;
    _grille->definirCelluleCourante(*ligne, 0);
    _grille->vuePrincipale()->scrollTo(_grille->vuePrincipale()->model()->index(*ligne, 0));
    return true;
}

bool GrilleProduits::eventFilter(QObject* objet, QEvent* evenement)
{
    // Escape lets go of a selection of several rows.
    if (evenement->type() == QEvent::KeyPress && _grille && !_grille->estEnEdition()
        && HelperScreen::gererEchapSelection(evenement, _nombreSelections >= 2, false, [this] { _grille->effacerSelection(); }))
        return true;
    return QWidget::eventFilter(objet, evenement);
}
