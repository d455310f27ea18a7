#pragma once
// The supplier editor: creates a supplier (none given) or edits one. It gathers the name, the
// active flag, the shops, the main address (country, city, postcode, street, phone) and the
// texts of every shop language, and hands them to `onSauvegarder` as one map before closing.
// It writes nothing itself. A country is required: until the countries are read it cannot save.
//
//     auto* dialogue = new DialogAjoutFournisseur({.fournisseur = f, .onSauvegarder = [](QVariantMap r) { … }}, page);
//     dialogue->open();
#include "config/enumerations.h"
#include "entites/fournisseur.h"
#include "entites/langue.h"
#include "entites/pays.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class ActionsDialog;
class EnTeteEditeur;
class InterrupteurFormulaire;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class TextesEditeurParLangue;

struct ParametresDialogAjoutFournisseur {
    // Edit mode when given.
    std::optional<Fournisseur> fournisseur{};
    std::function<void(QVariantMap)> onSauvegarder{};
    std::function<void()> onAnnuler{};
    std::optional<Langue> langue{};
};

class DialogAjoutFournisseur : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogAjoutFournisseur(ParametresDialogAjoutFournisseur parametres, QWidget* parent = nullptr);
    ~DialogAjoutFournisseur() override;

    bool estModification() const { return _fournisseur.has_value(); }
    MethodeOperation methode() const { return _methode; }
    bool chargementPays() const { return _chargementPays; }
    const std::optional<qint64>& idPaysSelectionne() const { return _idPays; }
    const std::optional<qint64>& idLangueActive() const;
    const QList<int>& boutiquesIds() const;

private:
    QScrollArea* _construireCorps();
    QLineEdit* _creerChamp(const QString& nom, int longueurMax = 0);
    void _initialiserChampsModification();
    static QCoro::Task<> _chargerPays(QPointer<DialogAjoutFournisseur> dialogue);
    void _remplirListePays();
    void _onLangueActiveChanged(const Langue& langue);
    bool _validerChamps();
    void _valider();

    const std::optional<Fournisseur> _fournisseur;
    std::function<void(QVariantMap)> _onSauvegarder;
    std::function<void()> _onAnnuler;
    MethodeOperation _methode = MethodeOperation::api;
    bool _enregistrement = false;

    TextesEditeurParLangue* _textes;
    QList<Pays> _pays;
    std::optional<qint64> _idPays;
    bool _chargementPays = true;

    QLineEdit* _nom = nullptr;
    QLabel* _compteurNom = nullptr;
    QLabel* _erreurNom = nullptr;
    InterrupteurFormulaire* _actif = nullptr;
    QComboBox* _listePays = nullptr;
    QLabel* _erreurPays = nullptr;
    QLineEdit* _ville = nullptr;
    QLineEdit* _codePostal = nullptr;
    QLineEdit* _rue = nullptr;
    QLineEdit* _telephone = nullptr;
    EnTeteEditeur* _enTete = nullptr;
    QStackedWidget* _pileLangue = nullptr;
    ActionsDialog* _actions = nullptr;
};
