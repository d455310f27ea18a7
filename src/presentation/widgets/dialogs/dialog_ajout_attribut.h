#pragma once
// Creates (no value given) or edits an attribute value of one group: its name per language,
// its colour when the group is a colour group (chosen in the colour picker), its position.
// The result map holds "idGroupeAttribut", "idValeurAttribut" (null when creating), "nom",
// "couleur" (null unless the colour is shown), "position", "traductions"
// (QList<ValeurAttributLangue>), "methode" and "estModeEdition".
#include "entites/groupe_attribut.h"
#include "presentation/widgets/dialogs/dialog_entite_langues.h"

class QPushButton;

struct ParametresDialogAttribut {
    // Empty when the page does not find the group.
    QString nomGroupe;
    qint64 idGroupe = 0;
    bool estGroupeCouleur = false;
    std::optional<QString> typeGroupe{};
    std::optional<ValeurAttribut> valeurExistante{};
    // The highest position among the group's values, 0 without any.
    qint64 positionMaximale = 0;
    std::function<void(QVariantMap)> onValider{};
    std::function<void()> onAnnuler{};
    std::optional<Langue> langueInitiale{};
};

class DialogAjoutAttribut : public DialogEntiteLangues {
    Q_OBJECT
public:
    explicit DialogAjoutAttribut(ParametresDialogAttribut parametres, QWidget* parent = nullptr);

    // A colour group by its flag or by its type.
    bool doitAfficherCouleur() const;
    const QColor& couleur() const { return _couleur; }
    const QString& texteCouleur() const { return _texteCouleur; }
    ChampParLangue* noms() const { return _noms; }
    // None without the colour section.
    QPushButton* boutonCouleur() const { return _boutonCouleur; }

protected:
    void _creerControllersPourLangue(qint64 idLangue) override;
    bool _validerChamps() override;
    QVariantMap _construireResultat() const override;
    QString _prefixeErreur() const override;

private:
    QWidget* _construireSectionCouleur();
    QCoro::Task<> _ouvrirSelecteurCouleur();
    void _changerCouleur(const QColor& couleur);

    const ParametresDialogAttribut _parametres;
    QColor _couleur = Qt::white;
    QString _texteCouleur = QStringLiteral("#FFFFFF");
    ChampParLangue* _noms;
    QPushButton* _boutonCouleur = nullptr;
    QLabel* _pastille = nullptr;
    QLabel* _libelleCouleur = nullptr;
};
