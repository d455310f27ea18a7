#pragma once
// The brand editor: creates a brand (none given) or edits one. It gathers the name, the active
// flag, the shops, the logo and the texts of every shop language, and hands them to
// `onSauvegarder` as one map before closing. It writes nothing itself: the opener creates the
// brand, then sends the chosen logo.
//
//     auto* dialogue = new DialogAjoutMarque({.marque = m, .onSauvegarder = [](QVariantMap r) { … }}, page);
//     dialogue->open();
#include "config/enumerations.h"
#include "entites/langue.h"
#include "entites/marque.h"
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
class QLabel;
class VerificationImageEditeur;
class QLineEdit;
class QStackedWidget;
class TextesEditeurParLangue;
class ZoneImageProduit;

struct ParametresDialogAjoutMarque {
    // Edit mode when given.
    std::optional<Marque> marque{};
    std::function<void(QVariantMap)> onSauvegarder{};
    std::optional<Langue> langue{};
};

class DialogAjoutMarque : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogAjoutMarque(ParametresDialogAjoutMarque parametres, QWidget* parent = nullptr);
    ~DialogAjoutMarque() override;

    bool estModification() const { return _marque.has_value(); }
    MethodeOperation methode() const { return _methode; }
    const std::optional<QString>& cheminImage() const { return _cheminImage; }
    const std::optional<qint64>& idLangueActive() const;
    const QList<int>& boutiquesIds() const;
    ZoneImageProduit* zoneImage() const { return _zoneImage; }

private:
    QWidget* _construireCorps();
    QWidget* _construireTextesLangue();
    void _initialiserChampsModification();
    static QCoro::Task<> _chargerLogoExistant(QPointer<DialogAjoutMarque> dialogue, Marque marque);
    QCoro::Task<> _selectionnerImage();
    void _traiterFichiersDeposes(const QStringList& chemins);
    void _prendreImage(std::optional<QString> chemin);
    void _onLangueActiveChanged(const Langue& langue);
    void _valider();

    const std::optional<Marque> _marque;
    std::function<void(QVariantMap)> _onSauvegarder;
    MethodeOperation _methode = MethodeOperation::api;
    bool _gestionImageDesactivee = false;
    bool _enregistrement = false;

    TextesEditeurParLangue* _textes;
    std::optional<QString> _cheminImage;
    bool _imageModifiee = false;
    // The image files offered by the picker or a drop, checked before they are taken.
    VerificationImageEditeur* _verificationImage = nullptr;

    QLineEdit* _nom = nullptr;
    QLabel* _compteurNom = nullptr;
    QLabel* _erreurNom = nullptr;
    InterrupteurFormulaire* _actif = nullptr;
    EnTeteEditeur* _enTete = nullptr;
    QStackedWidget* _pileLangue = nullptr;
    ZoneImageProduit* _zoneImage = nullptr;
    ActionsDialog* _actions = nullptr;
};
