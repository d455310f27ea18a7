/*
 * Adapts the shared holder to brands at compile time. DescriptionBlocMarques holds no state of its
 * own per object: it is a set of type names, translation keys, id readers and service calls,
 * handed to BlocMarquesFournisseurs as its template argument. Requests reach ServiceMarques
 * through its static tasks, whose bodies are in the source file. MarquesBloc adds only the
 * inherited constructors, which gives the instantiation a type of its own.
 */
#pragma once
// The brands of the brand page and of the product screens: one holder for the process.
//
//     auto bloc = obtenirInstance<MarquesBloc>();
//     bloc->add(ModifierMarqueParChamp{.idMarque = 3, .champ = QStringLiteral("name"), .valeur = QStringLiteral("Acme")});
#include "presentation/blocs/bloc_marques_fournisseurs.h"
#include "presentation/blocs/marques_event.h"
#include "presentation/blocs/marques_state.h"

// A declaration is enough: the signatures name the service only through shared_ptr, so includers
// do not need its header.
class ServiceMarques;

// What the shared holder needs to know of brands.
struct DescriptionBlocMarques {
    using Entite = Marque;
    using Service = ServiceMarques;
    using Evenement = MarquesEvent;
    using Etat = MarquesState;
    using Charger = ChargerMarques;
    using ModifierParChamp = ModifierMarqueParChamp;
    using Supprimer = SupprimerMarques;
    using Ajouter = AjouterMarque;
    using Initial = MarquesInitial;
    using Chargement = MarquesChargement;
    using Chargees = MarquesChargees;
    using Erreur = MarquesErreur;
    using Avertissement = MarquesAvertissement;
    using Ajoute = MarqueAjouteeAvecSucces;
    using Progressive = SuppressionMarqueProgressive;
    using Supprimees = MarquesSupprimees;

    static inline const QString cleErreurChargement = QStringLiteral("erreurs.erreur_chargement_marques");
    static inline const QString cleErreurModification = QStringLiteral("blocs.erreur_modification_marque");
    // A stem, not a whole key: HelperOperationsBloc::nomEntite appends the number suffix, so 1
    // gives commun.entites.marque_singulier and 3 gives commun.entites.marque_pluriel.
    static inline const QString cleEntite = QStringLiteral("commun.entites.marque");
    static inline const QString cleErreurSuppression = QStringLiteral("blocs.erreur_suppression_marques");
    static inline const QString cleAjoutSucces = QStringLiteral("messages_debug.marque_ajoutee_succes");
    static inline const QString cleErreurAjout = QStringLiteral("erreurs.erreur_ajout_marque");

    static qint64 id(const Marque& marque) { return marque.idMarque; }
    // Gives the same key as id() does for a brand, so a change can be matched to its entry in a
    // list.
    static qint64 idModifie(const ModifierMarqueParChamp& e) { return e.idMarque; }

    static QCoro::Task<QList<Marque>> obtenir(std::shared_ptr<ServiceMarques> service, bool forcer,
                                              RappelProgression onProgression);
    static QCoro::Task<> modifierParChamp(std::shared_ptr<ServiceMarques> service, ModifierMarqueParChamp e);
    static QCoro::Task<std::optional<Marque>> lireParId(std::shared_ptr<ServiceMarques> service, qint64 id);
    static QCoro::Task<> supprimer(std::shared_ptr<ServiceMarques> service, QList<qint64> ids,
                                   std::shared_ptr<DrapeauObservable> annulation,
                                   std::function<QCoro::Task<>(qint64)> parId);
    static QCoro::Task<Marque> ajouter(std::shared_ptr<ServiceMarques> service, AjouterMarque e);
};

// Keeps includers from instantiating the template's non-inline members themselves; without the
// matching definition in marques_bloc.cpp, linking would fail.
extern template class BlocMarquesFournisseurs<DescriptionBlocMarques>;

class MarquesBloc : public BlocMarquesFournisseurs<DescriptionBlocMarques> {
public:
    using BlocMarquesFournisseurs::BlocMarquesFournisseurs;
};
