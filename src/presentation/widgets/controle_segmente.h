#pragma once
// A one-choice row of buttons over the whole width (a segmented control): one button per
// option, exactly one checked. The arrow keys move the choice along the row, Tab leaves it.
//
//     auto* mode = new ControleSegmente;
//     mode->ajouterOption(0, traduire("serveurs.mode_api_et_bdd"), infobulle, "modeApiEtBdd");
//     connect(mode, &ControleSegmente::valeurChangee, this, [](int v) { … });
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

class ControleSegmente : public QWidget {
    Q_OBJECT
public:
    explicit ControleSegmente(QWidget* parent = nullptr);

    // The first option added is the checked one until definirValeur.
    QPushButton* ajouterOption(int valeur, const QString& libelle, const QString& infobulle, const QString& nomObjet);
    int valeur() const;
    // Checks the option without emitting valeurChangee.
    void definirValeur(int valeur);

Q_SIGNALS:
    // The user chose another option.
    void valeurChangee(int valeur);

private:
    QButtonGroup* _groupe;
    QHBoxLayout* _rangee;
};
