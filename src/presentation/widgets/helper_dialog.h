#pragma once
// What the entity dialogs share: one text field per translatable field and shop language,
// made for every language of the shop and released when the dialog closes; labels carrying the
// language code; the character counter; the tinted header; the action row whose validate button
// turns into a spinner while saving.
//
//     HelperDialog::ControleursLangue noms;
//     co_await HelperDialog::initialiserControllersPourToutesLesLangues(
//         [&](qint64 id) { HelperDialog::creerControllerSiNecessaire(noms, id); });
//     …
//     HelperDialog::disposerControllers(noms);
#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QColor;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class IndicateurRotatif;
enum class Pictogramme : char16_t;
struct Langue;

// The action row of a dialog: cancel, then validate; while saving, validate is disabled and
// shows a spinner.
class ActionsDialog : public QWidget {
    Q_OBJECT
public:
    ActionsDialog(QDialog* dialog, std::function<void()> valider, const QString& libelleValidation,
                  std::optional<QColor> couleurValidation, std::function<void()> onAnnuler);

    void definirEnregistrement(bool enregistrement);
    // The validate button's text, for a dialog following a change of the interface language.
    void definirLibelleValidation(const QString& libelle);
    bool enregistrement() const { return _enregistrement; }
    QPushButton* boutonValider() const { return _valider; }
    QPushButton* boutonAnnuler() const { return _annuler; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    // Its Escape: the row may be placed in a band of the dialog, not right under it.
    QPointer<QDialog> _dialog;
    QPushButton* _valider;
    QPushButton* _annuler;
    IndicateurRotatif* _indicateur;
    QString _libelle;
    bool _enregistrement = false;
};

class HelperDialog {
public:
    HelperDialog() = delete;

    // One text field per shop language id.
    using ControleursLangue = QMap<qint64, QPointer<QLineEdit>>;

    // Calls `parLangue` with each shop language id, in the shop's order. A failure to read the
    // languages is logged; the dialog goes on with the fields made so far.
    static QCoro::Task<> initialiserControllersPourToutesLesLangues(std::function<void(qint64)> parLangue);
    // Adds an empty field for the language when the map has none; an existing one is kept.
    static void creerControllerSiNecessaire(ControleursLangue& controleurs, qint64 idLangue);
    // Releases every field of the map.
    static void disposerControllers(ControleursLangue& controleurs);

    // "Nom (FR)"; the label alone without a language.
    static QString formaterLabelAvecLangue(const QString& label, const std::optional<Langue>& langue);
    // "(12)" or "(12/128)".
    static QString texteCompteurCaracteres(int longueur, std::optional<int> longueurMax);
    // The counter shown under a text field, in 8 px text.
    static QLabel* construireCompteurCaracteres(QWidget* parent, int currentLength, bool isFocused,
                                                std::optional<int> maxLength = std::nullopt);
    // The header row: the icon in a box tinted with the colour, the title in that colour, and
    // the subtitle in grey below it when given.
    static QWidget* construireEnTeteDialog(QWidget* parent, const QColor& couleur, Pictogramme icone,
                                           const QString& titre, const std::optional<QString>& sousTitre = std::nullopt);
    // A small dialog made at least as wide as its window title needs in the title bar (its text
    // in bold, beside the bar's icon and buttons), so that the bar never cuts it.
    static void elargirPourTitre(QDialog* dialog);
    // The width elargirPourTitre gives at least.
    static int largeurPourTitre(const QString& titre);
    // Reading a dialog's result map: an id list (each entry as a whole number), and a text that
    // an absent or null entry leaves out.
    static QList<qint64> lireIds(const QVariant& valeur);
    static std::optional<QString> texteOptionnel(const QVariant& valeur);
    static ActionsDialog* construireActionsDialog(bool enregistrement, QDialog* dialog, std::function<void()> valider,
                                                  const QString& libelleValidation,
                                                  std::optional<QColor> couleurValidation = std::nullopt,
                                                  std::function<void()> onAnnuler = {});
};
