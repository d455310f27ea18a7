#include "presentation/screens/marques_fournisseurs/fournisseurs_screen.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/data_management/service_pays.h"
#include "services/utils/service_debug.h"

#include <QPainter>

FournisseursScreen::FournisseursScreen(std::shared_ptr<FournisseursBloc> bloc, QWidget* parent)
    : PageMarquesFournisseurs(genre(), parent),
      _bloc(std::move(bloc)),
      _serviceDebug(obtenirInstance<ServiceDebug>()),
      _servicePays(obtenirInstance<ServicePays>())
{
    setObjectName(QStringLiteral("fournisseursScreen"));
    _bloc->ecouter(this, [this](const FournisseursState& etat) {
        const EtatCatalogue lu = lireEtatCatalogue<DescriptionBlocFournisseurs>(etat, &_fournisseurs);
        _indexer();
        _appliquerEtat(lu);
    });
    if (const auto* charge = std::get_if<FournisseursCharges>(&_bloc->etat()))
        _fournisseurs = charge->fournisseurs;
    _indexer();
    _initialiser();
}

FournisseursScreen::~FournisseursScreen()
{
    _detruireGrille();
}

PageMarquesFournisseurs::Genre FournisseursScreen::genre()
{
    return Genre{.catalogue = GenreCatalogue::fournisseurs,
                 .typeEntite = TypeEntite::fournisseur,
                 .typeSynchronisation = TypeSynchronisation::fournisseurs,
                 .operationModifier = TypeOperation::modifierFournisseur,
                 .pictogramme = Pictogramme::immeuble,
                 .cleTitre = QStringLiteral("fournisseurs.gestion_titre"),
                 .cleAjouter = QStringLiteral("commun.ajouter_fournisseur"),
                 .cleSupprimer = QStringLiteral("fournisseurs.menu_supprimer"),
                 .cleSupprimerMultiple = QStringLiteral("fournisseurs.menu_supprimer_multiple"),
                 .cleOuvrirSite = QStringLiteral("fournisseurs.ouvrir_page_fournisseurs"),
                 .cleCompteur = QStringLiteral("fournisseurs.compteur"),
                 .cleAucun = QStringLiteral("fournisseurs.aucun_fournisseur"),
                 .cleEntite = QStringLiteral("commun.entites.fournisseur"),
                 .cleEtatVide = QStringLiteral("fournisseurs.etat_vide_description"),
                 .cleChargement = QStringLiteral("messages_synchronisation.chargement_fournisseurs"),
                 .typeAjoute = QStringLiteral("fournisseur"),
                 .typeCharges = QStringLiteral("fournisseurs"),
                 .source = QStringLiteral("FournisseursScreen"),
                 .etapes = {{0, "sync_etapes.connexion", Pictogramme::wifi},
                            {10, "sync_etapes.pays", Pictogramme::globe},
                            {30, "commun.fournisseurs", Pictogramme::immeuble},
                            {60, "sync_etapes.traductions", Pictogramme::traduction},
                            {80, "commun.adresses", Pictogramme::localisation},
                            {90, "sync_etapes.sauvegarde", Pictogramme::sauvegarder},
                            {100, "sync_etapes.termine", Pictogramme::succes}}};
}

void FournisseursScreen::_indexer()
{
    _index.clear();
    _index.reserve(_fournisseurs.size());
    for (int i = 0; i < _fournisseurs.size(); ++i)
        _index.insert(_fournisseurs.at(i).idFournisseur, i);
}

const Fournisseur* FournisseursScreen::_trouverFournisseurParId(qint64 id) const
{
    const auto trouve = _index.constFind(id);
    return trouve == _index.constEnd() ? nullptr : &_fournisseurs.at(*trouve);
}

EtatCatalogue FournisseursScreen::_etatCourant() const
{
    return lireEtatCatalogue<DescriptionBlocFournisseurs>(_bloc->etat(), static_cast<QList<Fournisseur>*>(nullptr));
}

void FournisseursScreen::_envoyerChargement(bool forcer, std::function<void(int, const QString&)> progression)
{
    _bloc->add(ChargerFournisseurs{.forcerSynchronisation = forcer, .onProgression = std::move(progression)});
}

void FournisseursScreen::_envoyerModification(qint64 id, QString champ, std::optional<QVariant> ancienne, QVariant valeur,
                                              std::optional<qint64> idLangue)
{
    _bloc->add(ModifierFournisseurParChamp{.idFournisseur = id,
                                           .champ = std::move(champ),
                                           .ancienneValeur = std::move(ancienne),
                                           .valeur = std::move(valeur),
                                           .idLangue = idLangue});
}

void FournisseursScreen::_envoyerSuppression(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                             std::function<void(int, int)> progression)
{
    _bloc->add(SupprimerFournisseurs{.ids = std::move(ids), .annulation = std::move(annulation),
                                     .onProgression = std::move(progression)});
}

QList<LigneGrille> FournisseursScreen::_lignes(qint64 idLangue) const
{
    return ColonnesMarquesFournisseurs::convertirFournisseursEnRows(_fournisseurs, idLangue, _pays);
}

QList<qint64> FournisseursScreen::_boutiquesDe(qint64 id) const
{
    const Fournisseur* fournisseur = _trouverFournisseurParId(id);
    return fournisseur ? fournisseur->shopIds : QList<qint64>();
}

void FournisseursScreen::_remplacerBoutiques(qint64 id, QList<qint64> ids)
{
    const auto trouve = _index.constFind(id);
    if (trouve != _index.constEnd())
        _fournisseurs[*trouve] = _fournisseurs.at(*trouve).copyWith({.shopIds = std::move(ids)});
}

bool FournisseursScreen::_habillerColonne(const DefinitionColonneCatalogue& d, OptionsColonne& options)
{
    if (d.dessin != DessinColonne::pays)
        return false;
    options.type = TypeColonne::selection;
    options.choix.append({QStringLiteral("-"), QStringLiteral("-")});
    for (const Pays& p : std::as_const(_pays))
        options.choix.append({p.nom, p.nom});
    options.rechercheChoix = true;
    options.indiceRecherche = traduire(QStringLiteral("recherche.placeholder"));
    RenduCellule rendu;
    rendu.editable = true;
    rendu.peindre = [](QPainter& peintre, const ContexteCellule& c) {
        const QString texte = c.valeur.toString();
        QFont f = peintre.font();
        f.setPixelSize(13);
        peintre.setFont(f);
        const QRect zone = c.zone.adjusted(8, 0, -8, 0);
        peintre.drawText(zone, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetrics(f).elidedText(texte.isEmpty() ? QStringLiteral("-") : texte, Qt::ElideRight, zone.width()));
    };
    options.renderer = std::move(rendu);
    QPointer<FournisseursScreen> moi(this);
    options = HelperScreen::wrapperCelluleCombinee(std::move(options), marquesCellules(), [moi](const LigneGrille& ligne) {
        return moi ? moi->_cleCellule(idDeLigne(ligne), QStringLiteral("pays")) : QString();
    });
    return true;
}

void FournisseursScreen::_preparerModification(qint64 id, const QString& champ, QVariant& ancienne, QVariant& nouvelle) const
{
    if (champ != QLatin1String("pays"))
        return;
    // The holder takes country ids: the former one as text ("" without one), which a rollback
    // writes back, and the chosen one (0 for "-" or a name no country has).
    const Fournisseur* fournisseur = _trouverFournisseurParId(id);
    const std::optional<qint64> ancien = fournisseur ? fournisseur->idPays() : std::nullopt;
    ancienne = ancien ? QString::number(*ancien) : QString();
    const QString texte = nouvelle.toString();
    qint64 idPays = 0;
    if (!texte.isEmpty() && texte != QLatin1String("-")) {
        for (const Pays& p : _pays) {
            if (p.nom == texte) {
                idPays = p.idPays;
                break;
            }
        }
    }
    nouvelle = QString::number(idPays);
}

void FournisseursScreen::_avantListeChargee()
{
    if (_pays.isEmpty() && !_chargementPays)
        demarrerDetache(_chargerPays(QPointer<FournisseursScreen>(this)));
}

QCoro::Task<> FournisseursScreen::_chargerPays(QPointer<FournisseursScreen> page)
{
    page->_chargementPays = true;
    const std::shared_ptr<ServicePays> service = page->_servicePays;
    const std::shared_ptr<ServiceDebug> debug = page->_serviceDebug;
    std::optional<QString> echec;
    QList<Pays> pays;
    try {
        pays = co_await service->obtenirPays();
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    if (echec) {
        // The country column stays without names; the next loaded list tries again.
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_pays"), {{QStringLiteral("erreur"), *echec}}),
                      QStringLiteral("FournisseursScreen"), *echec);
    }
    if (!page)
        co_return;
    page->_chargementPays = false;
    if (echec)
        co_return;
    page->_pays = pays;
    const EtatCatalogue etat = page->_etatCourant();
    if (etat.genre == EtatCatalogue::Genre::chargees && etat.nombre > 0)
        page->_mettreAJourColonnes();
}
