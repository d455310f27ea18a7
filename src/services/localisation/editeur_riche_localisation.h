#pragma once
// The description editor's own texts (its block menu, placeholders, link, image, table and
// colour menus), named by their built-in English text. French and Spanish replace some of them;
// every other text stays English. The delegate, loaded with the interface language, makes its
// set the current editor texts, which the editor reads each time it shows one.
//
//     EditeurRicheLocalisationDelegate().load(QLocale(QStringLiteral("fr")));
//     EditeurRicheLocalisation::courante().texte(QStringLiteral("Quote"));   // "Citation"
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>

class EditeurRicheLocalisation {
public:
    virtual ~EditeurRicheLocalisation() = default;

    // The text to show for the built-in English one.
    QString texte(const QString& anglais) const { return _textes.value(anglais, anglais); }

    // The current editor texts (English until a delegate loads another set).
    static const EditeurRicheLocalisation& courante();

protected:
    QHash<QString, QString> _textes;

private:
    friend class EditeurRicheLocalisationDelegate;
    static void definirCourante(std::shared_ptr<const EditeurRicheLocalisation> textes);
};

class EditeurRicheLocalisationFr : public EditeurRicheLocalisation {
public:
    EditeurRicheLocalisationFr();
};

class EditeurRicheLocalisationEs : public EditeurRicheLocalisation {
public:
    EditeurRicheLocalisationEs();
};

class EditeurRicheLocalisationDelegate {
public:
    // "fr", "es" or "en" (deprecated language codes are replaced first).
    bool isSupported(const QLocale& locale) const;
    // The set of the locale's language ("fr", "es", else English), made the current texts.
    std::shared_ptr<const EditeurRicheLocalisation> load(const QLocale& locale) const;
    bool shouldReload(const EditeurRicheLocalisationDelegate&) const { return false; }

    // Loads the set of the interface language now, then again at each change of it, for as
    // long as `contexte` lives (the root view installs it so).
    static void suivreLangueInterface(QObject* contexte);
};
