/*
 * Fits features to the generic holder BlocGroupesValeurs, which takes its types, message keys and
 * operations from a single description struct. The struct's aliases name the feature's events and
 * states, its small accessors pull ids and values out of them, and its coroutines reach the
 * service. CaracteristiquesBloc is then the template applied to that struct. An alias or function
 * renamed here must keep matching the name the template uses.
 */
#pragma once
// The product features and their values of the feature page and of the product screens: one
// holder for the process.
//
//     auto bloc = obtenirInstance<CaracteristiquesBloc>();
//     bloc->add(ChargerCaracteristiques{.forcerSynchronisation = true});
#include "presentation/blocs/bloc_groupes_valeurs.h"
#include "presentation/blocs/caracteristiques_event.h"
#include "presentation/blocs/caracteristiques_state.h"

class ServiceCaracteristiques;

// What the shared holder needs to know of features.
struct DescriptionBlocCaracteristiques {
    using Groupe = GroupeCaracteristique;
    using Service = ServiceCaracteristiques;
    using Evenement = CaracteristiquesEvent;
    using Etat = CaracteristiquesState;
    using Charger = ChargerCaracteristiques;
    using Selectionner = SelectionnerCaracteristique;
    using AjouterGroupe = AjouterCaracteristique;
    using AjouterValeur = AjouterValeurCaracteristique;
    using ModifierGroupeParChamp = ModifierCaracteristiqueParChamp;
    using ModifierValeurParChamp = ModifierValeurCaracteristiqueParChamp;
    using SupprimerGroupes = SupprimerCaracteristiques;
    using SupprimerValeurs = SupprimerValeursCaracteristiques;
    using Initial = CaracteristiquesInitial;
    using Chargement = CaracteristiquesChargement;
    using Chargees = CaracteristiquesChargees;
    using Erreur = CaracteristiquesErreur;
    using Avertissement = CaracteristiquesAvertissement;
    using OperationReussie = CaracteristiquesOperationReussie;
    using ProgressiveGroupe = SuppressionCaracteristiqueProgressive;
    using ProgressiveValeur = SuppressionValeurCaracteristiqueProgressive;

    // As inline statics, these strings exist once in the program however many files include the
    // header. They are built during start-up, so the initialiser of a global in another file must
    // not rely on them.
    static inline const QString cleErreurChargement = QStringLiteral("erreurs.erreur_chargement_caracteristiques");
    static inline const QString cleErreurSelection = QStringLiteral("erreurs.erreur_chargement_valeurs_caracteristique");
    static inline const QString cleAjoutGroupeSucces = QStringLiteral("blocs.caracteristique_ajoutee_succes");
    static inline const QString cleErreurAjoutGroupe = QStringLiteral("blocs.erreur_ajout_caracteristique");
    // The shop owner's wording, kept as it is in every language.
    static inline const QString texteAjoutValeurSucces = QStringLiteral("Valeur de caractéristique ajoutée avec succès");
    static inline const QString cleErreurAjoutValeur = QStringLiteral("blocs.erreur_ajout_valeur_caracteristique");
    static inline const QString cleErreurModificationGroupe = QStringLiteral("blocs.erreur_modification_caracteristique");
    static inline const QString cleErreurModificationValeur =
        QStringLiteral("blocs.erreur_modification_valeur_caracteristique");
    static inline const QString cleValeurIntrouvable = QStringLiteral("erreurs.valeur_caracteristique_introuvable");
    static inline const QString cleEntiteGroupe = QStringLiteral("commun.entites.caracteristique");
    static inline const QString cleErreurSuppressionGroupes = QStringLiteral("erreurs.erreur_suppression_caracteristiques");
    static inline const QString cleEntiteValeur = QStringLiteral("commun.entites.valeur_caracteristique");
    static inline const QString cleErreurSuppressionValeurs =
        QStringLiteral("blocs.erreur_suppression_valeurs_caracteristique");
    // A value added to a feature the list lacks leaves the list as it is.
    static constexpr bool ajoutValeurAjouteGroupeAbsent = false;

    static qint64 id(const GroupeCaracteristique& c) { return c.idCaracteristique; }
    // Returns a reference into the feature, not a copy: it lasts only as long as that feature and
    // must not be kept past a change to it.
    static const QList<ValeurCaracteristique>& valeurs(const GroupeCaracteristique& c) { return c.valeurs; }
    static qint64 idValeur(const ValeurCaracteristique& valeur) { return valeur.idValeurCaracteristique; }
    static void retirerValeur(GroupeCaracteristique& caracteristique, qint64 idValeur);
    // The selection an event asks for, where an empty optional means none; `selection` below reads
    // the one already held by a loaded state.
    static std::optional<qint64> idSelection(const SelectionnerCaracteristique& e) { return e.idCaracteristique; }
    static std::optional<qint64> selection(const CaracteristiquesChargees& e) { return e.idCaracteristiqueSelectionnee; }
    // An add names the feature that receives the value, as the value itself has no id yet.
    static qint64 idGroupeAjoutValeur(const AjouterValeurCaracteristique& e) { return e.idCaracteristique; }
    static qint64 idGroupeModifie(const ModifierCaracteristiqueParChamp& e) { return e.idCaracteristique; }
    // The event carries the value's id and no feature id, so the owning feature has to be found
    // through the lists that `valeurs` returns.
    static qint64 idValeurModifiee(const ModifierValeurCaracteristiqueParChamp& e) { return e.idValeurCaracteristique; }

    // The event is taken by value, here and in the other coroutines, because parameters are copied
    // into the coroutine frame; a reference could dangle once the task suspends.
    static QCoro::Task<QList<GroupeCaracteristique>> obtenir(std::shared_ptr<ServiceCaracteristiques> service,
                                                             ChargerCaracteristiques e);
    // The feature read again with its values, without forcing a synchronisation.
    static QCoro::Task<QList<GroupeCaracteristique>> relire(std::shared_ptr<ServiceCaracteristiques> service, qint64 id);
    // Unlike `relire`, this yields one feature or an empty optional rather than a list.
    static QCoro::Task<std::optional<GroupeCaracteristique>> lireParId(std::shared_ptr<ServiceCaracteristiques> service,
                                                                       qint64 id);
    // The new feature's id.
    static QCoro::Task<qint64> ajouterGroupe(std::shared_ptr<ServiceCaracteristiques> service, AjouterCaracteristique e);
    // The feature as changed, when the service returned it.
    static QCoro::Task<std::optional<GroupeCaracteristique>> ajouterValeur(
        std::shared_ptr<ServiceCaracteristiques> service, AjouterValeurCaracteristique e);
    // The task carries no result, so success is simply completion, and a caller that wants the
    // changed feature must read it separately.
    static QCoro::Task<> modifierGroupe(std::shared_ptr<ServiceCaracteristiques> service,
                                        ModifierCaracteristiqueParChamp e);
    static QCoro::Task<> modifierValeur(std::shared_ptr<ServiceCaracteristiques> service,
                                        ModifierValeurCaracteristiqueParChamp e);
    static QCoro::Task<> supprimerGroupes(std::shared_ptr<ServiceCaracteristiques> service, QList<qint64> ids,
                                          std::shared_ptr<DrapeauObservable> annulation,
                                          std::function<QCoro::Task<>(qint64)> parId);
    // These are ids of values, not of features. Both are plain qint64, so the compiler will not
    // notice the two deletions being swapped.
    static QCoro::Task<> supprimerValeurs(std::shared_ptr<ServiceCaracteristiques> service, QList<qint64> ids,
                                          std::shared_ptr<DrapeauObservable> annulation,
                                          std::function<QCoro::Task<>(qint64)> parId);
};

// Stops each including file from instantiating the template's members itself; they come from the
// explicit instantiation in the .cpp file.
extern template class BlocGroupesValeurs<DescriptionBlocCaracteristiques>;

// A class of its own rather than an alias, so other headers can forward-declare it. It inherits
// the template's constructors and adds no state.
class CaracteristiquesBloc : public BlocGroupesValeurs<DescriptionBlocCaracteristiques> {
public:
    using BlocGroupesValeurs::BlocGroupesValeurs;
};
