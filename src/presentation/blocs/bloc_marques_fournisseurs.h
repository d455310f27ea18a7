#pragma once
// The one implementation of the brand and supplier state holders: a kept list of entities
// that a load replaces, that field changes, deletions and adds change, and four events.
// Field changes are handled one at a time in arrival order, the other events as they come.
// `D` names the entity, its service, its events and states, its texts and its service calls
// (DescriptionBlocMarques, DescriptionBlocFournisseurs); the handlers live in
// bloc_marques_fournisseurs_impl.h, instantiated once per twin.
#include "plateforme/bloc.h"

#include <QList>
#include <memory>

template <typename D>
class BlocMarquesFournisseurs : public Bloc<typename D::Evenement, typename D::Etat> {
    using Base = Bloc<typename D::Evenement, typename D::Etat>;

public:
    using Entite = typename D::Entite;
    using Service = typename D::Service;
    using Emetteur = typename Base::Emetteur;

    explicit BlocMarquesFournisseurs(std::shared_ptr<Service> service, QObject* parent = nullptr);

    // The kept list: the last load's entities with the changes made since.
    QList<Entite> listeConservee() const { return *_liste; }

private:
    QCoro::Task<> _onCharger(typename D::Charger evenement, Emetteur emettre);
    QCoro::Task<> _onModifierParChamp(typename D::ModifierParChamp evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimer(typename D::Supprimer evenement, Emetteur emettre);
    QCoro::Task<> _onAjouter(typename D::Ajouter evenement, Emetteur emettre);

    std::shared_ptr<Service> _service;
    // A load puts a new list in place; a running handler keeps changing the one it started on.
    std::shared_ptr<QList<Entite>> _liste;
};
