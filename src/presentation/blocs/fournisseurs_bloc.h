/*
 * Describes suppliers to a holder template: its event and state types, its message keys and its
 * service calls are gathered in one struct that is never instantiated here. FournisseursBloc then
 * derives from the template filled with that struct. The template reaches these members by name,
 * so they form a fixed contract with it.
 */
#pragma once
// The suppliers of the supplier page and of the product screens: one holder for the process.
//
//     auto bloc = obtenirInstance<FournisseursBloc>();
//     bloc->add(ModifierFournisseurParChamp{.idFournisseur = 3, .champ = QStringLiteral("name"), .valeur = QStringLiteral("Acme")});
#include "presentation/blocs/bloc_marques_fournisseurs.h"
#include "presentation/blocs/fournisseurs_event.h"
#include "presentation/blocs/fournisseurs_state.h"

class ServiceFournisseurs;

// What the shared holder needs to know of suppliers.
struct DescriptionBlocFournisseurs {
    using Entite = Fournisseur;
    using Service = ServiceFournisseurs;
    using Evenement = FournisseursEvent;
    using Etat = FournisseursState;
    using Charger = ChargerFournisseurs;
    using ModifierParChamp = ModifierFournisseurParChamp;
    using Supprimer = SupprimerFournisseurs;
    using Ajouter = AjouterFournisseur;
    using Initial = FournisseursInitial;
    using Chargement = FournisseursChargement;
    using Chargees = FournisseursCharges;
    using Erreur = FournisseursErreur;
    using Avertissement = FournisseursAvertissement;
    using Ajoute = FournisseurAjouteAvecSucces;
    using Progressive = SuppressionFournisseurProgressive;
    using Supprimees = FournisseursSupprimees;

    // Translation keys, not texts. Being inline, they have one definition however many sources
    // include this header.
    static inline const QString cleErreurChargement = QStringLiteral("erreurs.erreur_chargement_fournisseurs");
    static inline const QString cleErreurModification = QStringLiteral("blocs.erreur_modification_fournisseur");
    static inline const QString cleEntite = QStringLiteral("commun.entites.fournisseur");
    static inline const QString cleErreurSuppression = QStringLiteral("blocs.erreur_suppression_fournisseurs");
    static inline const QString cleAjoutSucces = QStringLiteral("commun.fournisseur_ajoute_succes");
    static inline const QString cleErreurAjout = QStringLiteral("erreurs.erreur_ajout_fournisseur");

    // These two give the template one way to get an id, whatever the entity calls its own field.
    static qint64 id(const Fournisseur& fournisseur) { return fournisseur.idFournisseur; }
    static qint64 idModifie(const ModifierFournisseurParChamp& e) { return e.idFournisseur; }

    // The service and the other arguments are taken by value: a coroutine keeps its own copies,
    // which stay valid across its waits.
    static QCoro::Task<QList<Fournisseur>> obtenir(std::shared_ptr<ServiceFournisseurs> service, bool forcer,
                                              RappelProgression onProgression);
    static QCoro::Task<> modifierParChamp(std::shared_ptr<ServiceFournisseurs> service, ModifierFournisseurParChamp e);
    static QCoro::Task<std::optional<Fournisseur>> lireParId(std::shared_ptr<ServiceFournisseurs> service, qint64 id);
    // The flag is shared, so raising it elsewhere is seen by a deletion already running.
    static QCoro::Task<> supprimer(std::shared_ptr<ServiceFournisseurs> service, QList<qint64> ids,
                                   std::shared_ptr<DrapeauObservable> annulation,
                                   std::function<QCoro::Task<>(qint64)> parId);
    static QCoro::Task<Fournisseur> ajouter(std::shared_ptr<ServiceFournisseurs> service, AjouterFournisseur e);
};

// Stops each including source from generating the template again; the single instantiation is in
// the matching source file.
extern template class BlocMarquesFournisseurs<DescriptionBlocFournisseurs>;

// A named class of its own, so it can be asked for by type. It adds only the inherited
// constructors.
class FournisseursBloc : public BlocMarquesFournisseurs<DescriptionBlocFournisseurs> {
public:
    using BlocMarquesFournisseurs::BlocMarquesFournisseurs;
};
