#pragma once
// The editor of a server profile: adds a new one, edits a saved one or clones one under a new
// identifier. It shows the fields that the connection mode and the kind of API need, completes
// and normalises the API address, tests the database and the API on a temporary profile that is
// never stored, and tracks unsaved changes: while there are some, Escape and the window's own
// close do nothing (the close button and "Cancel" always close). It stores nothing itself: save
// hands the finished Serveur to `onSauvegarder`; the owner closes the dialog once the server is
// stored, or gives the refusal's reason to refuserSauvegarde.
//
//     auto* dialogue = new DialogAjoutServeur(serveur, std::nullopt, surSauvegarde, surAnnulation, this);
//     dialogue->open();
#include "config/enumerations.h"
#include "entites/serveur.h"
#include "services/utils/resultat_test_connexion.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ControleSegmente;
class IndicateurRotatif;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ServiceTestConnexion;

class DialogAjoutServeur : public QDialog {
    Q_OBJECT
public:
    // Edits when `serveurAModifier` is given, else clones `serveurACloner`, else adds.
    DialogAjoutServeur(std::optional<Serveur> serveurAModifier, std::optional<Serveur> serveurACloner,
                       std::function<void(Serveur)> onSauvegarder, std::function<void()> onAnnuler,
                       QWidget* parent = nullptr);
    ~DialogAjoutServeur() override;

    bool aDesModifications() const { return _aDesModifications; }

    // A clone's starting name when the owner knows a free one: it counts as unchanged, as the
    // default "Copie de …" does.
    void definirNomCopie(const QString& nom);
    // The store refused the save: the reason shows above the buttons, the saving state ends and
    // every field keeps what was typed, so that the user corrects and saves again.
    void refuserSauvegarde(const QString& raison);

    // Escape and the window's own close: refused while there are unsaved changes.
    void reject() override;

private:
    enum class But { ajout, modification, clonage };
    struct Champ {
        QWidget* bloc = nullptr;
        QLabel* libelle = nullptr;
        QLineEdit* edition = nullptr;
        QLabel* aide = nullptr;
        QLabel* erreur = nullptr;
    };

    void _construire();
    QWidget* _construireEnTete();
    QWidget* _construireFormulaire();
    QWidget* _construireBoutons();
    Champ& _creerChamp(const QString& cle, bool secret);
    void _appliquerVisibilite();

    void _initialiserControleurs();
    QString _obtenirNomInitial() const;
    void _sauvegarderValeursInitiales();
    void _ajouterListenersModifications();
    void _verifierModifications();
    void _autoRemplirUrlApiDepuisHote();
    bool _normaliserUrlApi();
    QStringList _validerChampsBdd();
    QStringList _validerChampsApi() const;
    // The field rules of save: messages under the visible fields; false when one fails.
    bool _validerFormulaire();
    Serveur _creerServeurDepuisFormulaire() const;
    Serveur _construireServeurSauvegarde() const;
    QCoro::Task<> _testerConnexionSql();
    QCoro::Task<> _testerConnexionApi();
    // One test on the form's temporary profile: the field messages shown instead when there are
    // some; the buttons held while it runs; the answer, or the failure (logged), shown unless
    // the dialog closed meanwhile.
    QCoro::Task<> _executerTest(bool DialogAjoutServeur::*enCours, QString titre, QStringList messages,
                                QCoro::Task<ResultatTestConnexion> (ServiceTestConnexion::*tester)(Serveur),
                                QString cleErreur, bool masquerCles);
    void _afficherResultatTest(const ResultatTestConnexion& resultat, const QString& titre);
    void _afficherErreurTest(const QString& titre, const QString& texte);
    void _copierReponseTest(const QString& details);
    void _sauvegarder();
    void _annuler();
    void _marquerAdresseCorrigee(bool corrigee);
    void _actualiserBoutons();

    QString _texte(const QString& cle) const;
    ModeConnexion _mode() const;
    TypeApi _typeApi() const;
    ModeRecuperationDonnees _modeRecuperation() const;

    std::optional<Serveur> _serveurAModifier;
    std::optional<Serveur> _serveurACloner;
    std::function<void(Serveur)> _onSauvegarder;
    std::function<void()> _onAnnuler;
    std::shared_ptr<ServiceTestConnexion> _serviceTest;
    But _but = But::ajout;

    QMap<QString, Champ> _champs;
    ControleSegmente* _choixMode = nullptr;
    ControleSegmente* _choixRecuperation = nullptr;
    QRadioButton* _tuileWebservice = nullptr;
    QRadioButton* _tuileAdmin = nullptr;
    QWidget* _sectionBdd = nullptr;
    QWidget* _sectionApi = nullptr;
    QPushButton* _boutonAnnuler = nullptr;
    QPushButton* _boutonTesterSql = nullptr;
    QPushButton* _boutonTesterApi = nullptr;
    QPushButton* _boutonSauvegarder = nullptr;
    IndicateurRotatif* _rondSql = nullptr;
    IndicateurRotatif* _rondApi = nullptr;
    IndicateurRotatif* _rondSauvegarde = nullptr;
    QLabel* _refus = nullptr;

    bool _enregistrement = false;
    bool _testSqlEnCours = false;
    bool _testApiEnCours = false;
    bool _adresseCorrigee = false;
    bool _aDesModifications = false;
    QMap<QString, QString> _textesInitiaux;
    ModeConnexion _modeInitial = ModeConnexion::apiEtBdd;
    TypeApi _typeApiInitial = TypeApi::webservice;
    ModeRecuperationDonnees _recuperationInitiale = ModeRecuperationDonnees::lazy;
};
