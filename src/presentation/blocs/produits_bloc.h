#pragma once
// The state holder of the products page and of the pages it opens: loads the products of the
// selected categories, keeps them as its working list and applies to it every change the
// screens send (fields, categories, attributes, features, combinations, creation, refresh,
// deletion). Loads and the changes of one kind run one at a time, in the order sent.
//
//     auto bloc = std::make_shared<ProduitsBloc>(obtenirInstance<ServiceProduits>());
//     bloc->add(ChargerProduits{.colonnesVisibles = colonnes, .categories = QVariant::fromValue<qint64>(3)});
#include "plateforme/bloc.h"
#include "presentation/blocs/produits_event.h"
#include "presentation/blocs/produits_state.h"

#include <QHash>
#include <memory>

class ServiceProduits;

// The field changes of one product as its refreshes see them: a read that one of them ran
// during may predate its local write.
struct ChangementsProduit {
    int enCours = 0;
    quint64 generation = 0;  // changes started or finished
    bool rafraichissementRetenu = false;
};

class ProduitsBloc : public Bloc<ProduitsEvent, ProduitsState> {
public:
    explicit ProduitsBloc(std::shared_ptr<ServiceProduits> service, QObject* parent = nullptr);

    // As Bloc::add; a field change (a cell's or the editor's save) counts as under way from the
    // moment it is asked, not only once its turn comes: a refresh or a load whose read ends in
    // between would publish the value it replaces.
    void add(ProduitsEvent evenement);

    // The product as the working list holds it now (every change read back from the local
    // store), none when the list does not show it.
    std::optional<Produit> produitActuel(qint64 idProduit) const;

private:
    using Liste = QList<Produit>;

    QCoro::Task<> _onChargerProduits(ChargerProduits evenement, Emetteur emettre);
    QCoro::Task<> _onFiltrerProduits(FiltrerProduits evenement, Emetteur emettre);
    QCoro::Task<> _onModifierProduitParChamp(ModifierProduitParChamp evenement, Emetteur emettre);
    QCoro::Task<> _onModifierCategoriesProduit(ModifierCategoriesProduit evenement, Emetteur emettre);
    QCoro::Task<> _onModifierAttributsProduit(ModifierAttributsProduit evenement, Emetteur emettre);
    QCoro::Task<> _onModifierCaracteristiquesProduit(ModifierCaracteristiquesProduit evenement, Emetteur emettre);
    QCoro::Task<> _onAjouterDeclinaison(AjouterDeclinaison evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimerDeclinaison(SupprimerDeclinaison evenement, Emetteur emettre);
    QCoro::Task<> _onDefinirDeclinaisonParDefaut(DefinirDeclinaisonParDefaut evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimerProduits(SupprimerProduits evenement, Emetteur emettre);
    QCoro::Task<> _onAjouterProduit(AjouterProduit evenement, Emetteur emettre);
    QCoro::Task<> _onRafraichirProduit(RafraichirProduit evenement, Emetteur emettre);
    QCoro::Task<> _onRafraichirProduits(RafraichirProduits evenement, Emetteur emettre);
    QCoro::Task<> _onModifierProduitDepuisDialog(ModifierProduitDepuisDialog evenement, Emetteur emettre);

    // A change of one kind: the service call, the product read back into the list, an error
    // state with `cleErreur` on failure; with `etatApres`, the plain loaded state on success.
    QCoro::Task<> _modifierPuisRelire(Emetteur emettre, qint64 idProduit, std::function<QCoro::Task<>()> modification,
                                      QString cleErreur, bool etatApres);

    // The product as `liste` holds it, laid on the working list when a load replaced that list
    // since `liste` was taken.
    void _reporterDansListeActuelle(const Liste& liste, qint64 idProduit);

    // The loaded state of the working list itself, dated now: the page keeps the list that
    // later changes replace products in, never a copy that would go stale.
    ProduitsState _etatListe() const;

    std::shared_ptr<ServiceProduits> _service;
    // Replaced only by a load; the handlers change it in place.
    std::shared_ptr<Liste> _produits;
    // By product id; shared with the handlers, which may outlive the holder.
    std::shared_ptr<QHash<qint64, ChangementsProduit>> _changements;
};
