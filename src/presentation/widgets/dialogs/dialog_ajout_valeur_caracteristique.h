#pragma once
// Creates (no value given) or edits a value of one feature: its text per language and whether
// it is a custom value; it has no position. The result map holds "idCaracteristique",
// "idValeurCaracteristique" (0 when creating), "valeur", "custom", "traductions"
// (QList<ValeurCaracteristiqueLangue>), "methode" and "estModeEdition".
#include "entites/groupe_caracteristique.h"
#include "presentation/widgets/dialogs/dialog_entite_langues.h"

class QCheckBox;

struct ParametresDialogValeurCaracteristique {
    QString nomCaracteristique;
    qint64 idCaracteristique = 0;
    std::function<void(QVariantMap)> onValider{};
    std::function<void()> onAnnuler{};
    std::optional<Langue> langueInitiale{};
    std::optional<ValeurCaracteristique> valeurExistante{};
};

class DialogAjoutValeurCaracteristique : public DialogEntiteLangues {
    Q_OBJECT
public:
    explicit DialogAjoutValeurCaracteristique(ParametresDialogValeurCaracteristique parametres, QWidget* parent = nullptr);

    ChampParLangue* valeurs() const { return _valeurs; }
    QCheckBox* casePersonnalisee() const { return _personnalisee; }

    // The text given to a value validated without any language.
    static const QString valeurParDefaut;

protected:
    void _creerControllersPourLangue(qint64 idLangue) override;
    bool _validerChamps() override;
    QVariantMap _construireResultat() const override;

private:
    const ParametresDialogValeurCaracteristique _parametres;
    bool _estPersonnalisee = false;
    ChampParLangue* _valeurs;
    QCheckBox* _personnalisee;
};
