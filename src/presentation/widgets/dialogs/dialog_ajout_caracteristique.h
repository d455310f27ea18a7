#pragma once
// Creates (no feature given) or edits a feature: its name per language, its position and its
// shops. The result map holds "idCaracteristique", "nom", "position", "traductions"
// (QList<CaracteristiqueLangue>), "methode", "boutiques_ids" and "estModeEdition".
#include "entites/groupe_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_entite_langues.h"

struct ParametresDialogCaracteristique {
    std::function<void(QVariantMap)> onValider;
    std::function<void()> onAnnuler{};
    std::optional<Langue> langueInitiale{};
    // The highest position among the features, 0 without any.
    qint64 positionMaximale = 0;
    std::optional<GroupeCaracteristique> caracteristiqueExistante{};
};

class DialogAjoutCaracteristique : public DialogEntiteLangues {
    Q_OBJECT
public:
    explicit DialogAjoutCaracteristique(ParametresDialogCaracteristique parametres, QWidget* parent = nullptr);

    ChampParLangue* noms() const { return _noms; }

    // The name given to a feature validated without any language.
    static const QString nomParDefaut;

protected:
    void _creerControllersPourLangue(qint64 idLangue) override;
    bool _validerChamps() override;
    QVariantMap _construireResultat() const override;

private:
    const std::optional<GroupeCaracteristique> _caracteristique;
    ChampParLangue* _noms;
};
