#pragma once
// The settings page of the home screen: the shop's languages, tax groups, image types, shops,
// supplier addresses and countries in six read-only tabs, each loaded the first time it shows
// and fetched again by its synchronise button, and the methods tab. Three tabs choose a
// session setting: the working language, the default product tax group, the selected shop.
// The page keeps its own copies of the lists: a load that brings nothing never empties a tab.
#include "config/enumerations.h"
#include "plateforme/valeur_observable.h"
#include "presentation/blocs/configuration_bloc.h"
#include "presentation/screens/contrat_page.h"
#include "presentation/widgets/grille/onglet_configuration.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class BarreProgressionSync;
class EcranConfigurationMethodes;
class GestionnaireConfiguration;
class GestionnaireFeedbackSynchronisation;
class GestionnaireServeurs;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class ServiceDebug;
enum class Pictogramme : char16_t;

class EcranConfiguration : public QWidget, public ContratPage {
    Q_OBJECT
public:
    explicit EcranConfiguration(std::shared_ptr<ConfigurationBloc> bloc, QWidget* parent = nullptr);
    ~EcranConfiguration() override;

    void desactiverPage() override {}
    void onPageDevientVisible() override;
    QCoro::Task<> naviguerVersProduit(qint64 idProduit, std::optional<qint64> idCategorieDefaut) override;
    QCoro::Task<> naviguerVersCategorie(qint64 idCategorie) override;

    QTabWidget* onglets() const { return _onglets; }
    EcranConfigurationMethodes* ongletMethodes() const;
    // Increased at every change of the copies or the selections; the grids are numbered by it.
    int compteurReconstruction() const { return _compteurReconstruction; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    enum Onglet { langues = 0, taxes, typesImages, boutiques, adresses, pays, methodes, nombreOnglets };

    void _construireEnTete(QWidget* contenu);
    void _traduireLibelles();
    void _gererChangementOnglet(int index);
    void _chargerOngletActuel();
    void _lancerChargement(int index);
    void _verifierServeurSiNecessaire();
    // A reload reason of any kind: tabs 0 to 5 load again as they are shown, the current one now.
    void _rechargerApresVerification();
    void _ecouterChangementsDepuisSelecteurs();
    void _surEtat(const ConfigurationState& etat);
    void _appliquerChargee(const ConfigurationChargee& chargee);
    QCoro::Task<> _lireSelectionsSession();
    void _actualiserCarteProgression();
    void _reconstruire();
    void _reconstruireOnglets();

    // The tab's load (first display) or synchronisation (its button), with the page's feedback.
    void _chargerOuSynchroniser(int index, bool forcer);
    void _synchroniserConfiguration();
    // The shared synchronisation with the page's feedback: a current server, then the action.
    QCoro::Task<> _demarrerAvecFeedback(std::function<void()> action, QList<QVariantMap> etapes, QString titre,
                                        TypeSynchronisation type);
    RappelProgression _rappelProgression();
    static QList<QVariantMap> _etapesOnglet(const QString& cleEtape, Pictogramme icone);
    static QList<QVariantMap> _obtenirEtapesVisuellesConfiguration();

    // The six data tabs (ecran_configuration_onglets.cpp).
    QWidget* _construireOngletLangues();
    QWidget* _construireOngletTaxes();
    QWidget* _construireOngletTypesImages();
    QWidget* _construireOngletBoutiques();
    QWidget* _construireOngletAdresses();
    QWidget* _construireOngletPays();
    // What every data tab shares: its header (title, icon, count, synchronise button), its rows
    // and its grid's number.
    OngletConfiguration _ongletDonnees(Onglet index, QList<ColonneGrille> colonnes, QList<LigneGrille> lignes);
    // A row menu of one entry, at the pointer.
    void _ouvrirMenuLigne(const EvenementLigneGrille& evenement, Pictogramme icone, const QColor& couleur,
                          const QString& texte, const QString& valeur, std::function<void()> action);
    void _menuLangue(const EvenementLigneGrille& evenement);
    void _menuTaxe(const EvenementLigneGrille& evenement);
    void _menuBoutique(const EvenementLigneGrille& evenement);
    QCoro::Task<> _selectionnerLangue(Langue langue);
    QCoro::Task<> _selectionnerTaxe(GroupeTaxes groupe);
    QCoro::Task<> _definirTaxeParDefaut(qint64 idGroupe);
    QCoro::Task<> _retirerTaxeParDefaut();
    QCoro::Task<> _selectionnerBoutique(std::optional<Boutique> boutique);
    bool _estMeilleurTypePourEntite(const QString& nomType, const QString& cleEntite) const;

    std::shared_ptr<ConfigurationBloc> _bloc;
    std::shared_ptr<GestionnaireConfiguration> _configuration;
    std::shared_ptr<GestionnaireServeurs> _gererServeurs;
    std::shared_ptr<ServiceDebug> _debug;
    std::unique_ptr<GestionnaireFeedbackSynchronisation> _serviceFeedback;

    QStackedWidget* _pile = nullptr;
    BarreProgressionSync* _carteProgression = nullptr;
    QLabel* _titre = nullptr;
    QToolButton* _boutonSynchroniserTout = nullptr;
    QTabWidget* _onglets = nullptr;
    std::array<QWidget*, methodes> _hotesOnglets{};
    QPointer<EcranConfigurationMethodes> _ongletMethodes;

    std::array<bool, nombreOnglets> _ongletsCharges{};
    // The tabs whose load was asked and has not answered yet, and the message of each tab's
    // last failed load (cleared by the next one that succeeds).
    std::array<bool, methodes> _chargementsDemandes{};
    std::array<std::optional<QString>, methodes> _erreursOnglets{};
    bool _dejaVisitee = false;
    bool _verificationEnCours = false;
    // What the last reload check saw. Shared with a check still running when the page goes.
    std::shared_ptr<ValeurObservable<std::optional<QString>>> _nomServeurVu;
    std::shared_ptr<ValeurObservable<std::optional<qint64>>> _idLangueVue;
    std::shared_ptr<ValeurObservable<int>> _compteurCacheVu;

    QList<Langue> _langues;
    QList<GroupeTaxes> _groupesTaxes;
    QList<TypeImage> _typesImages;
    MeilleursTypesParEntite _meilleursTypesParEntite;
    QList<Adresse> _adresses;
    QList<Pays> _pays;
    QList<Boutique> _boutiques;
    std::optional<qint64> _idLangueSelectionnee;
    std::optional<qint64> _idGroupeTaxeParDefaut;
    std::optional<qint64> _idBoutiqueSelectionnee;
    int _compteurReconstruction = 0;
};
