#pragma once
// The category tree of one page: loads the shop's categories, keeps which ones are expanded
// and which ones therefore show, adds, edits (optimistically, with the warning of a refused
// shop removal) and deletes a category with its descendants. Every event is handled as it
// comes; each handler decides on the state current when it resumes.
//
//     auto bloc = obtenirInstance<CategorieBloc>();   // a new holder per request
//     bloc->add(ChargerCategories{.forcerSynchronisation = true});
#include "plateforme/bloc.h"
#include "presentation/blocs/categorie_event.h"
#include "presentation/blocs/categorie_state.h"

#include <memory>

class ServiceCategories;

class CategorieBloc : public Bloc<CategorieEvent, CategorieState> {
public:
    explicit CategorieBloc(std::shared_ptr<ServiceCategories> service, QObject* parent = nullptr);

    // The categories of the current loaded state; empty when none is loaded.
    QList<Categorie> categoriesChargees() const;

private:
    QCoro::Task<> _onChargerCategories(ChargerCategories evenement, Emetteur emettre);
    QCoro::Task<> _onToggleExpansionCategorie(ToggleExpansionCategorie evenement, Emetteur emettre);
    QCoro::Task<> _onDevelopperToutesCategories(DevelopperToutesCategories evenement, Emetteur emettre);
    QCoro::Task<> _onReduireToutesCategories(ReduireToutesCategories evenement, Emetteur emettre);
    QCoro::Task<> _onAjouterCategorie(AjouterCategorie evenement, Emetteur emettre);
    QCoro::Task<> _onModifierCategorie(ModifierCategorie evenement, Emetteur emettre);
    QCoro::Task<> _onSupprimerCategorie(SupprimerCategorie evenement, Emetteur emettre);

    // The categories of `liste` whose ancestors held by the list, up to the root category of
    // the current loaded state, are all expanded.
    QList<Categorie> _filtrerCategoriesSelonExpansion(const QList<Categorie>& liste, const QSet<qint64>& etendues) const;
    // The loaded state with these categories, their filter under `etendues` and that set.
    CategoriesChargees _charge(QList<Categorie> categories, QSet<qint64> etendues) const;
    // Removes the category and every descendant; each id is visited once, so damaged parent
    // links cannot loop.
    static void _supprimerAvecDescendants(QList<Categorie>& liste, qint64 idCategorie);

    std::shared_ptr<ServiceCategories> _service;
};
