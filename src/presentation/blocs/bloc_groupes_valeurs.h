#pragma once
// The one implementation of the attribute and feature state holders: a working list of groups
// (attribute groups or features) with their values that a load replaces and that selection,
// adds, field changes and deletions change. The two field-change kinds are each handled one
// at a time in arrival order (two separate queues), every other event as it comes. `D` names
// the group, its service, its events and states, its texts and its service calls
// (DescriptionBlocAttributs, DescriptionBlocCaracteristiques); the handlers live in
// bloc_groupes_valeurs_impl.h, instantiated once per twin.
#include "plateforme/bloc.h"

#include <QList>
#include <optional>
#include <memory>

template <typename D>
class BlocGroupesValeurs : public Bloc<typename D::Evenement, typename D::Etat> {
    using Base = Bloc<typename D::Evenement, typename D::Etat>;

public:
    using Groupe = typename D::Groupe;
    using Service = typename D::Service;
    using Emetteur = typename Base::Emetteur;

    explicit BlocGroupesValeurs(std::shared_ptr<Service> service, QObject* parent = nullptr);

    // The working list: the last load's groups with the changes made since.
    QList<Groupe> listeConservee() const { return *_liste; }

private:
    QCoro::Task<> _onCharger(typename D::Charger evenement, Emetteur emettre);
    QCoro::Task<> _onSelectionner(typename D::Selectionner evenement, Emetteur emettre);
    QCoro::Task<> _onAjouterGroupe(typename D::AjouterGroupe evenement, Emetteur emettre);
    QCoro::Task<> _onAjouterValeur(typename D::AjouterValeur evenement, Emetteur emettre);
    QCoro::Task<> _onModifierGroupeParChamp(typename D::ModifierGroupeParChamp evenement, Emetteur emettre);
    QCoro::Task<> _onModifierValeurParChamp(typename D::ModifierValeurParChamp evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimerGroupes(typename D::SupprimerGroupes evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimerValeurs(typename D::SupprimerValeurs evenement, Emetteur emettre);
    // The group whose values the last loaded state showed, if any.
    std::optional<qint64> _selectionAffichee() const;

    std::shared_ptr<Service> _service;
    // A load puts a new list in place; a running handler keeps changing the one it started on.
    std::shared_ptr<QList<Groupe>> _liste;
};
