/*
 * Keeps the page's copy of the holder's list in step with an index from id to position, and
 * translates the page's requests into the events of one kind. A state enters through
 * _recevoirEtat, which updates the list, rebuilds the index and only then lets the page show it.
 * Lookups go through the index, so code that adds, removes or reorders entities must call _indexer
 * afterwards. The description D supplies the kind's state and event types, its service and the way
 * to read an id.
 */
#pragma once
// The bodies of PageCatalogue, included by the two kinds' own files only, each instantiating
// its own kind.
#include "plateforme/localisateur_services.h"
#include "presentation/screens/marques_fournisseurs/page_catalogue.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/grille/cles_export.h"
#include "presentation/widgets/helper_screen.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/resultat_import_ligne.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_export.h"

#include <algorithm>

template <typename D, typename B, typename E>
PageCatalogue<D, B, E>::PageCatalogue(Genre genre, std::shared_ptr<B> bloc, ImporteurLigne importeur, QWidget* parent)
    : PageMarquesFournisseurs(std::move(genre), parent), _bloc(std::move(bloc)), _importeur(importeur)
{
    // The holder may already be loaded when the page is built; its list is taken at once, without
    // waiting for a new state.
    if (const auto* charge = std::get_if<typename D::Chargees>(&_bloc->etat()))
        _entites = detail_etat_catalogue::listeDe(*charge);
    _indexer();
}

template <typename D, typename B, typename E>
template <typename Etat>
void PageCatalogue<D, B, E>::_recevoirEtat(const Etat& etat)
{
    const EtatCatalogue lu = lireEtatCatalogue<D>(etat, &_entites);
    // Positions may have moved with the new list, and _appliquerEtat may look entities up by id,
    // so the index is rebuilt in between.
    _indexer();
    _appliquerEtat(lu);
}

template <typename D, typename B, typename E>
void PageCatalogue<D, B, E>::_indexer()
{
    _index.clear();
    _index.reserve(_entites.size());
    // Ids 7, 3 and 9 give 7→0, 3→1 and 9→2. If an id appeared twice, the later position would
    // replace the earlier one.
    for (int i = 0; i < _entites.size(); ++i)
        _index.insert(D::id(_entites.at(i)), i);
}

template <typename D, typename B, typename E>
const E* PageCatalogue<D, B, E>::_trouverParId(qint64 id) const
{
    // The pointer returned leads into _entites and holds only until that list changes; an unknown
    // id gives null.
    const auto trouve = _index.constFind(id);
    return trouve == _index.constEnd() ? nullptr : &_entites.at(*trouve);
}

template <typename D, typename B, typename E>
std::optional<E> PageCatalogue<D, B, E>::_entiteCourante(qint64 id) const
{
    // Searches the holder's list one by one, as the index describes the page's copy and its
    // positions may not match here. The result is a copy, independent of later states.
    const QList<E> courantes = _bloc->listeConservee();
    const auto trouve = std::find_if(courantes.cbegin(), courantes.cend(), [id](const E& e) { return D::id(e) == id; });
    return trouve == courantes.cend() ? std::nullopt : std::optional<E>(*trouve);
}

template <typename D, typename B, typename E>
EtatCatalogue PageCatalogue<D, B, E>::_etatCourant() const
{
    // The null list asks for the state's description alone, so reading it leaves _entites and the
    // index unchanged.
    return lireEtatCatalogue<D>(_bloc->etat(), static_cast<QList<E>*>(nullptr));
}

template <typename D, typename B, typename E>
void PageCatalogue<D, B, E>::_envoyerChargement(bool forcer, std::function<void(int, const QString&)> progression)
{
    _bloc->add(typename D::Charger{.forcerSynchronisation = forcer, .onProgression = std::move(progression)});
}

template <typename D, typename B, typename E>
void PageCatalogue<D, B, E>::_envoyerModification(qint64 id, QString champ, std::optional<QVariant> ancienne, QVariant valeur,
                                                  std::optional<qint64> idLangue)
{
    typename D::ModifierParChamp modification;
    // The two kinds name their id field differently. The choice is made at compile time, so the
    // branch naming the missing field is never instantiated.
    if constexpr (requires { modification.idMarque; })
        modification.idMarque = id;
    else
        modification.idFournisseur = id;
    modification.champ = std::move(champ);
    modification.ancienneValeur = std::move(ancienne);
    modification.valeur = std::move(valeur);
    modification.idLangue = idLangue;
    _bloc->add(std::move(modification));
}

template <typename D, typename B, typename E>
void PageCatalogue<D, B, E>::_envoyerSuppression(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                                                 std::function<void(int, int)> progression)
{
    _bloc->add(typename D::Supprimer{.ids = std::move(ids), .annulation = std::move(annulation),
                                     .onProgression = std::move(progression)});
}

template <typename D, typename B, typename E>
QList<qint64> PageCatalogue<D, B, E>::_boutiquesDe(qint64 id) const
{
    const E* entite = _trouverParId(id);
    return entite ? entite->shopIds : QList<qint64>();
}

template <typename D, typename B, typename E>
void PageCatalogue<D, B, E>::_remplacerBoutiques(qint64 id, QList<qint64> ids)
{
    // Changes the page's copy only and sends nothing to the holder. The entity keeps its position,
    // so the index needs no rebuild; an unknown id is ignored.
    const auto trouve = _index.constFind(id);
    if (trouve != _index.constEnd())
        _entites[*trouve] = _entites.at(*trouve).copyWith({.shopIds = std::move(ids)});
}

template <typename D, typename B, typename E>
ContratDialogImport PageCatalogue<D, B, E>::_contratImport() const
{
    const auto importeur = std::make_shared<HelperImportEntites>(obtenirInstance<ServiceDebug>());
    const auto service = obtenirInstance<typename D::Service>();
    ContratDialogImport contrat;
    // The functions capture the importer and the service, not the page, so the contract does not
    // depend on the page's lifetime. The member pointer selects the kind's import method.
    contrat.onImporterLigne = [importeur, ligneImportee = _importeur](DonneesImportLigne ligne, bool estMiseAJour) {
        return ((*importeur).*ligneImportee)(std::move(ligne), estMiseAJour);
    };
    contrat.verifierExistence = [service](qint64 id) -> QCoro::Task<bool> {
        const std::optional<E> entite = co_await D::lireParId(service, id);
        co_return entite.has_value();
    };
    return contrat;
}

template <typename D, typename B, typename E>
QCoro::Task<> PageCatalogue<D, B, E>::_exporterListe(QPointer<PageCatalogue> page, ServiceExport definition, ClesExport cles)
{
    if (!page)
        co_return;
    const auto* charge = std::get_if<typename D::Chargees>(&page->_bloc->etat());
    if (!charge)
        co_return;
    const std::function<QCoro::Task<bool>(QList<E>, QWidget*)> exporter =
        [definition](QList<E> entites, QWidget* contexte) { return definition.exporter(entites, contexte); };
    // A copy of the list, taken before the first await: the pointer into the holder's state would
    // no longer hold if a new state arrived during the export.
    const QList<E> entites = detail_etat_catalogue::listeDe(*charge);
    co_await HelperScreen::exporterAvecFeedback<E>(QString::fromLatin1(cles.cleErreur), QString::fromLatin1(cles.cleSucces),
                                                  QString::fromLatin1(cles.cleListeVide), page, exporter, entites,
                                                  QString::fromLatin1(cles.source), QString::fromLatin1(cles.entite));
}
