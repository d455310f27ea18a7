/*
 * Fits the shared group-and-value holder to attributes. The description struct has no instance
 * data: its aliases tell BlocGroupesValeurs which events and states to use, its keys give the
 * texts, its small accessors read ids out of groups and events, and its coroutines make the
 * service calls. A handler of the template takes an event, reads it through these accessors,
 * awaits one of these calls and emits one of these states. AttributsBloc is that template under a
 * plain class name.
 */
#pragma once
// The attribute groups and their values of the attribute page and of the product screens: one
// holder for the process.
//
//     auto bloc = obtenirInstance<AttributsBloc>();
//     bloc->add(SelectionnerGroupeAttribut{.idGroupe = 2});
#include "presentation/blocs/attributs_event.h"
#include "presentation/blocs/attributs_state.h"
#include "presentation/blocs/bloc_groupes_valeurs.h"

// A forward declaration is enough, since the service is handled here through shared_ptr; the
// source file includes the full type.
class ServiceAttributs;

// What the shared holder needs to know of attribute groups.
struct DescriptionBlocAttributs {
    using Groupe = GroupeAttribut;
    using Service = ServiceAttributs;
    using Evenement = AttributsEvent;
    using Etat = AttributsState;
    using Charger = ChargerAttributs;
    using Selectionner = SelectionnerGroupeAttribut;
    using AjouterGroupe = AjouterGroupeAttribut;
    using AjouterValeur = AjouterAttribut;
    using ModifierGroupeParChamp = ModifierGroupeAttributParChamp;
    using ModifierValeurParChamp = ModifierValeurAttributParChamp;
    using SupprimerGroupes = SupprimerGroupesAttributs;
    using SupprimerValeurs = SupprimerAttributs;
    using Initial = AttributsInitial;
    using Chargement = AttributsChargement;
    using Chargees = AttributsChargees;
    using Erreur = AttributsErreur;
    using Avertissement = AttributsAvertissement;
    using OperationReussie = AttributsOperationReussie;
    using ProgressiveGroupe = SuppressionGroupeAttributProgressive;
    using ProgressiveValeur = SuppressionValeurAttributProgressive;

    // The cle constants are translation keys, not text: the handlers pass the error and success
    // keys to traduire when an event is handled, not when the program starts.
    static inline const QString cleErreurChargement = QStringLiteral("erreurs.erreur_chargement_attributs");
    static inline const QString cleErreurSelection = QStringLiteral("erreurs.erreur_chargement_valeurs_groupe");
    static inline const QString cleAjoutGroupeSucces = QStringLiteral("blocs.groupe_attributs_ajoute_succes");
    static inline const QString cleErreurAjoutGroupe = QStringLiteral("blocs.erreur_ajout_groupe_attributs");
    // The shop owner's wording, kept as it is in every language.
    static inline const QString texteAjoutValeurSucces = QStringLiteral("Valeur d'attribut ajoutée avec succès");
    // Heading of the error state when adding a value fails; the exception's own text goes into the
    // details.
    static inline const QString cleErreurAjoutValeur = QStringLiteral("blocs.erreur_ajout_valeur_attribut");
    static inline const QString cleErreurModificationGroupe = QStringLiteral("blocs.erreur_modification_groupe_attributs");
    static inline const QString cleErreurModificationValeur = QStringLiteral("blocs.erreur_modification_valeur_attribut");
    // Translated with an "id" argument, the id of the value that no group of the list holds.
    static inline const QString cleValeurIntrouvable = QStringLiteral("erreurs.valeur_attribut_introuvable");
    // Given to the deletion helper as a key, without a call to traduire in the handler;
    // cleEntiteValeur is used the same way.
    static inline const QString cleEntiteGroupe = QStringLiteral("commun.entites.groupe_attribut");
    static inline const QString cleErreurSuppressionGroupes = QStringLiteral("blocs.erreur_suppression_groupes_attributs");
    static inline const QString cleEntiteValeur = QStringLiteral("commun.entites.valeur_attribut");
    static inline const QString cleErreurSuppressionValeurs = QStringLiteral("blocs.erreur_suppression_valeurs_attribut");
    // A value added to a group the list lacks brings that group into the list.
    static constexpr bool ajoutValeurAjouteGroupeAbsent = true;

    static qint64 id(const GroupeAttribut& groupe) { return groupe.idGroupeAttribut; }
    // Returns a reference into the group, so a search through many groups copies no list. It must
    // not outlive the group or a change to its values.
    static const QList<ValeurAttribut>& valeurs(const GroupeAttribut& groupe) { return groupe.valeurs; }
    static qint64 idValeur(const ValeurAttribut& valeur) { return valeur.idValeurAttribut; }
    // Must accept an id the group lacks: the deletion handler calls it on each group of the list
    // without looking first for the one concerned.
    static void retirerValeur(GroupeAttribut& groupe, qint64 idValeur);
    static std::optional<qint64> idSelection(const SelectionnerGroupeAttribut& e) { return e.idGroupe; }
    // Takes a loaded state because that is where the selection lives; _selectionAffichee checks
    // the state's type before calling this.
    static std::optional<qint64> selection(const AttributsChargees& e) { return e.idGroupeSelectionne; }
    // The group that receives the value. The handler uses it to read the group back, to find its
    // place in the list and as the selection afterwards.
    static qint64 idGroupeAjoutValeur(const AjouterAttribut& e) { return e.idGroupeAttribut; }
    static qint64 idGroupeModifie(const ModifierGroupeAttributParChamp& e) { return e.idGroupeAttribut; }
    // The event names the value alone, not its group, so the handler has to search the list for
    // the group holding it.
    static qint64 idValeurModifiee(const ModifierValeurAttributParChamp& e) { return e.idValeurAttribut; }

    static QCoro::Task<QList<GroupeAttribut>> obtenir(std::shared_ptr<ServiceAttributs> service, ChargerAttributs e);
    // The group read again with its values, without forcing a synchronisation.
    static QCoro::Task<QList<GroupeAttribut>> relire(std::shared_ptr<ServiceAttributs> service, qint64 id);
    // An empty result means no group was read; _onAjouterValeur then leaves its list as it was.
    static QCoro::Task<std::optional<GroupeAttribut>> lireParId(std::shared_ptr<ServiceAttributs> service, qint64 id);
    // The new group's id.
    static QCoro::Task<qint64> ajouterGroupe(std::shared_ptr<ServiceAttributs> service, AjouterGroupeAttribut e);
    // The group as changed, when the service returned it.
    static QCoro::Task<std::optional<GroupeAttribut>> ajouterValeur(std::shared_ptr<ServiceAttributs> service,
                                                                    AjouterAttribut e);
    static QCoro::Task<> modifierGroupe(std::shared_ptr<ServiceAttributs> service, ModifierGroupeAttributParChamp e);
    static QCoro::Task<> modifierValeur(std::shared_ptr<ServiceAttributs> service, ModifierValeurAttributParChamp e);
    // The ids go down as one list, and parId is the helper's callback taking one id. Parameters
    // are taken by value so that the coroutine frame owns them while it is suspended.
    static QCoro::Task<> supprimerGroupes(std::shared_ptr<ServiceAttributs> service, QList<qint64> ids,
                                          std::shared_ptr<DrapeauObservable> annulation,
                                          std::function<QCoro::Task<>(qint64)> parId);
    static QCoro::Task<> supprimerValeurs(std::shared_ptr<ServiceAttributs> service, QList<qint64> ids,
                                          std::shared_ptr<DrapeauObservable> annulation,
                                          std::function<QCoro::Task<>(qint64)> parId);
};

// Stops files that include this header from instantiating the handlers, whose bodies they do not
// see. It needs the matching instantiation in attributs_bloc.cpp.
extern template class BlocGroupesValeurs<DescriptionBlocAttributs>;

// Adds no member of its own; the inherited constructor takes the service and an optional parent.
class AttributsBloc : public BlocGroupesValeurs<DescriptionBlocAttributs> {
public:
    using BlocGroupesValeurs::BlocGroupesValeurs;
};
