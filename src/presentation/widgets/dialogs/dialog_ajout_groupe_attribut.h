#pragma once
// Creates (no group given) or edits an attribute group: its name and public name per language,
// its type (drop-down, radio buttons or colours; the colour flag follows the type), its
// position and its shops. The result map holds "idGroupeAttribut", "nom", "nomPublic",
// "estGroupeCouleur", "typeGroupe", "position", "traductions" (QList<AttributGroupeLangue>),
// "methode", "boutiques_ids" and "estModeEdition".
#include "entites/groupe_attribut.h"
#include "presentation/widgets/dialogs/dialog_entite_langues.h"

class QComboBox;

struct ParametresDialogGroupeAttribut {
    std::function<void(QVariantMap)> onValider;
    std::function<void()> onAnnuler{};
    std::optional<Langue> langueInitiale{};
    // The highest position among the groups, 0 without any.
    qint64 positionMaximale = 0;
    std::optional<GroupeAttribut> groupeExistant{};
};

class DialogAjoutGroupeAttribut : public DialogEntiteLangues {
    Q_OBJECT
public:
    explicit DialogAjoutGroupeAttribut(ParametresDialogGroupeAttribut parametres, QWidget* parent = nullptr);

    const QString& typeGroupe() const { return _typeGroupe; }
    bool estGroupeCouleur() const { return _estGroupeCouleur; }
    ChampParLangue* noms() const { return _noms; }
    ChampParLangue* nomsPublics() const { return _nomsPublics; }
    QComboBox* listeTypes() const { return _types; }

    // The name given to a group validated without any language.
    static const QString nomParDefaut;

protected:
    void _creerControllersPourLangue(qint64 idLangue) override;
    bool _validerChamps() override;
    QVariantMap _construireResultat() const override;

private:
    const std::optional<GroupeAttribut> _groupe;
    QString _typeGroupe = QStringLiteral("select");
    bool _estGroupeCouleur = false;
    ChampParLangue* _noms;
    ChampParLangue* _nomsPublics;
    QComboBox* _types;
};
