#include "presentation/screens/produits/grille_produits.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "presentation/screens/produits/cellules_produits.h"
#include "presentation/screens/produits/lignes_produits.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_configuration.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString champIdProduit = QStringLiteral("id_produit");
const QString champIdDeclinaison = QStringLiteral("idDeclinaison");

bool memesLignes(const QList<LigneGrille>& a, const QList<LigneGrille>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).value(champIdProduit) != b.at(i).value(champIdProduit)
            || a.at(i).value(champIdDeclinaison) != b.at(i).value(champIdDeclinaison))
            return false;
    }
    return true;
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

GrilleProduits::~GrilleProduits() = default;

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
        return;
    }
    _pile->setCurrentWidget(_hoteGrille);
    if (!_grille) {
        _construireGrille();
        return;
    }
    const ContexteLignesProduits contexte = _contexte();
    _cellules->definirContexte(contexte);
    _mettreAJourLignes(LignesProduits::convertirProduitsEnRows(*_produits, contexte));
    _montrerProduitAjoute(true);
}

void GrilleProduits::_mettreAJourLignes(QList<LigneGrille> lignes)
{
    ModeleGrille* modele = _grille->modele();
    if (memesLignes(modele->lignes(), lignes)) {
        // The same rows: only the cells that changed are announced.
        for (int r = 0; r < lignes.size(); ++r) {
            const LigneGrille& ancienne = modele->ligne(r);
            const LigneGrille& nouvelle = lignes.at(r);
            for (auto it = nouvelle.constBegin(); it != nouvelle.constEnd(); ++it) {
                if (ancienne.value(it.key()) != it.value())
                    modele->remplacerValeur(r, it.key(), it.value());
            }
        }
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
    QList<ColonneGrille> colonnes = ColonnesProduits::construireColonnes(
        _modele, contexte.multiBoutique, HelperScreen::estModeApiPourProduits(),
        [this](const QString& cle, OptionsColonne options) { return _cellules->habiller(cle, std::move(options)); });
    OptionsDataGrid options;
    options.evenements.onLoaded = [this](GrilleDonnees* grille) { _surGrilleChargee(grille); };
    options.evenements.onChanged = [this](const ChangementCellule& changement) {
        if (_rappels.modificationCellule)
            _rappels.modificationCellule(changement);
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
        true, std::move(colonnes), _versionGrille, LignesProduits::convertirProduitsEnRows(*_produits, contexte),
        std::move(options), _hoteGrille);
    _disposition->addWidget(grille);
}

void GrilleProduits::_surGrilleChargee(GrilleDonnees* grille)
{
    _grille = grille;
    _cellules->definirGrille(grille);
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
    const int colonne = _grille->modele()->indiceColonne(champIdProduit);
    const QAbstractItemModel* vue = _grille->vuePrincipale()->model();
    for (int r = 0; r < vue->rowCount(); ++r) {
        if (vue->index(r, colonne).data(Qt::EditRole).toLongLong() == idProduit)
            return r;
    }
    return std::nullopt;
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
    reconstruire();
}

bool GrilleProduits::selectionnerProduit(qint64 idProduit)
{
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
