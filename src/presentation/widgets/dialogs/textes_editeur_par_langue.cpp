/*
 * Edits several texts in several languages through one visible field per text. The visible field
 * holds the current text of the active language, and its kept field may lag behind until afficher
 * moves to another language; reads and writes therefore check _idActif. Texts and languages may be
 * added in either order: ajouter gives a new text the languages already known, and creer gives a
 * new language to the texts already there.
 */
#include "presentation/widgets/dialogs/textes_editeur_par_langue.h"

#include "config/constantes_interface.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/textes_formulaire.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <limits>

TextesEditeurParLangue::TextesEditeurParLangue(QObject* parent) : QObject(parent) {}

TextesEditeurParLangue::~TextesEditeurParLangue()
{
    for (Texte& t : _textes)
        HelperDialog::disposerControllers(t.gardes);
}

// The block is returned without a parent, so the caller must place it in a layout or own it.
QWidget* TextesEditeurParLangue::ajouter(const Definition& definition)
{
    Texte t{.definition = definition};
    auto* bloc = new QWidget;
    // The label stays on its field: a column's spare height goes below.
    bloc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    t.libelle = new QLabel;
    t.libelle->setTextFormat(Qt::PlainText);
    t.libelle->setText(traduire(definition.cleLibelle));
    colonne->addWidget(t.libelle);
    QLabel* compteur = TextesFormulaire::petitTexte(definition.nom + QStringLiteral("Compteur"),
                                                    ConstantesInterface::couleurGrisFonce());
    const std::optional<int> longueurMax = definition.longueurMax;
    if (definition.hauteur > 0) {
        auto* champ = new QPlainTextEdit;
        // Tab moves to the next field, as in a one-line field, instead of being typed into the
        // text.
        champ->setTabChangesFocus(true);
        champ->setFixedHeight(definition.hauteur);
        if (longueurMax)
            TextesFormulaire::limiterTexteLong(champ, *longueurMax);
        // The lambda copies the limit because `definition` is a reference that may not outlive
        // this call. The counter is the connection's context, so the connection ends with it.
        // Calling it once by hand fills the counter before any typing.
        const auto compter = [compteur, champ, longueurMax] {
            compteur->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(champ->toPlainText().size()), longueurMax));
        };
        connect(champ, &QPlainTextEdit::textChanged, compteur, compter);
        compter();
        champ->setPlaceholderText(definition.indice);
        t.champ = champ;
    } else {
        auto* champ = new QLineEdit;
        if (longueurMax)
            champ->setMaxLength(*longueurMax);
        const auto compter = [compteur, champ, longueurMax] {
            compteur->setText(HelperDialog::texteCompteurCaracteres(static_cast<int>(champ->text().size()), longueurMax));
        };
        connect(champ, &QLineEdit::textChanged, compteur, compter);
        compter();
        champ->setPlaceholderText(definition.indice);
        t.champ = champ;
    }
    t.champ->setObjectName(definition.nom);
    t.libelle->setBuddy(t.champ);
    colonne->addWidget(t.champ);
    colonne->addWidget(compteur, 0, Qt::AlignRight);
    // A text added after languages were made gets their fields too.
    for (const qint64 id : std::as_const(_ordre))
        HelperDialog::creerControllerSiNecessaire(t.gardes, id);
    // The counter lambdas hold the widgets and not `t`, so moving it here, or the list moving its
    // items later, leaves them valid.
    _textes.append(std::move(t));
    return bloc;
}

// Calling it again for a known language changes nothing, so texts already entered are kept.
bool TextesEditeurParLangue::creer(qint64 idLangue)
{
    if (contient(idLangue))
        return false;
    _ordre.append(idLangue);
    for (Texte& t : _textes) {
        HelperDialog::creerControllerSiNecessaire(t.gardes, idLangue);
        // The kept fields hold any length: the limit is the shown field's.
        if (QLineEdit* garde = t.gardes.value(idLangue))
            garde->setMaxLength(std::numeric_limits<int>::max());
    }
    return true;
}

bool TextesEditeurParLangue::contient(qint64 idLangue) const
{
    return _ordre.contains(idLangue);
}

// For the active language both fields are written, so the screen follows at once. An unknown key
// is ignored.
void TextesEditeurParLangue::ecrire(const QString& cle, qint64 idLangue, const QString& texte)
{
    Texte* t = _trouver(cle);
    if (!t)
        return;
    if (QLineEdit* garde = t->gardes.value(idLangue))
        garde->setText(texte);
    if (_idActif == idLangue)
        _ecrireAffiche(*t, texte);
}

QString TextesEditeurParLangue::texte(const QString& cle, qint64 idLangue) const
{
    const Texte* t = _trouver(cle);
    if (!t)
        return {};
    // The kept field does not follow the typing, so the active language is read from the screen.
    if (_idActif == idLangue)
        return _lireAffiche(*t);
    const QLineEdit* garde = t->gardes.value(idLangue);
    return garde ? garde->text() : QString();
}

void TextesEditeurParLangue::afficher(const Langue& langue)
{
    // This must come before _idActif changes, or the old text would be filed under the new
    // language. Going from language 1 to 2, the shown text goes into the kept field of 1, then
    // that of 2 is shown. Showing the active language again saves and rewrites the same text.
    if (_idActif) {
        for (Texte& t : _textes) {
            if (QLineEdit* garde = t.gardes.value(*_idActif))
                garde->setText(_lireAffiche(t));
        }
    }
    creer(langue.idLangue);
    _idActif = langue.idLangue;
    _langue = langue;
    for (const Texte& t : std::as_const(_textes)) {
        const QLineEdit* garde = t.gardes.value(langue.idLangue);
        _ecrireAffiche(t, garde ? garde->text() : QString());
        t.libelle->setText(HelperDialog::formaterLabelAvecLangue(traduire(t.definition.cleLibelle), _langue));
    }
}

QWidget* TextesEditeurParLangue::champ(const QString& cle) const
{
    const Texte* t = _trouver(cle);
    return t ? t->champ : nullptr;
}

QString TextesEditeurParLangue::_lireAffiche(const Texte& t)
{
    if (const auto* ligne = qobject_cast<const QLineEdit*>(t.champ))
        return ligne->text();
    // ajouter makes only two kinds of field, so what is not a QLineEdit is a QPlainTextEdit. A
    // third kind would need its own branch here and in _ecrireAffiche.
    return static_cast<const QPlainTextEdit*>(t.champ)->toPlainText();
}

void TextesEditeurParLangue::_ecrireAffiche(const Texte& t, const QString& texte)
{
    if (auto* ligne = qobject_cast<QLineEdit*>(t.champ))
        ligne->setText(texte);
    else
        static_cast<QPlainTextEdit*>(t.champ)->setPlainText(texte);
}

// The pointer leads into _textes and may dangle after the next ajouter. If a key is used twice,
// the first text is found.
TextesEditeurParLangue::Texte* TextesEditeurParLangue::_trouver(const QString& cle)
{
    for (Texte& t : _textes) {
        if (t.definition.cle == cle)
            return &t;
    }
    return nullptr;
}

const TextesEditeurParLangue::Texte* TextesEditeurParLangue::_trouver(const QString& cle) const
{
    for (const Texte& t : _textes) {
        if (t.definition.cle == cle)
            return &t;
    }
    return nullptr;
}
