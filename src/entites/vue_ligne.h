#pragma once
// One row as the row readers see it: a row map, or the current row of a statement being read,
// whose values are taken straight from the statement without building a map per row.
#include "plateforme/map_ordonnee.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// A column's value as a statement holds it, before any QVariant: its kind and, for a text
// (UTF-8) or bytes, where they are. The bytes belong to the statement and stay valid only
// until the reader moves on.
struct ValeurBrute {
    enum class Sorte { nulle, entier, reel, texte, octets };
    Sorte sorte = Sorte::nulle;
    qint64 entier = 0;
    double reel = 0.0;
    const char* donnees = nullptr;
    qsizetype taille = 0;
    // A statement's reader may keep the column's text of the row before: the same text in the
    // next rows (a payment method, a carrier) then shares that storage rather than being
    // decoded and held once per row.
    QString* precedent = nullptr;

    QString texte() const { return QString::fromUtf8(donnees, taille); }
    // texte, the storage shared with the row before when the text is the same.
    QString textePartage() const
    {
        if (!precedent)
            return texte();
        // A text is never longer in UTF-16 units than in UTF-8 bytes.
        if (!precedent->isNull() && precedent->size() <= taille
            && QAnyStringView::equal(QUtf8StringView(donnees, taille), *precedent))
            return *precedent;
        *precedent = texte();
        return *precedent;
    }
    // The value the row maps hold for it: SQL NULL is an invalid QVariant.
    QVariant variant() const
    {
        switch (sorte) {
        case Sorte::entier:
            return QVariant(static_cast<qlonglong>(entier));
        case Sorte::reel:
            return QVariant(reel);
        case Sorte::texte:
            return QVariant(texte());
        case Sorte::octets:
            return QVariant(QByteArray(donnees, taille));
        case Sorte::nulle:
            break;
        }
        return QVariant();
    }
};

class VueLigne {
public:
    using Lecteur = QVariant (*)(const void* source, const QString& cle);
    using LecteurBrut = ValeurBrute (*)(const void* source, const QString& cle);

    // A row map stands for a view of itself.
    VueLigne(const Ligne& ligne) : _source(&ligne), _lire(&lireLigne) {}
    // `brut`, when given, reads the same values as `lire` without a QVariant (a missing
    // column is NULL).
    VueLigne(const void* source, Lecteur lire, LecteurBrut brut = nullptr) : _source(source), _lire(lire), _brut(brut)
    {
    }

    // The value of the column, invalid when missing or NULL.
    QVariant valeur(const QString& cle) const { return _lire(_source, cle); }
    // Whether valeurBrute may be asked: the row readers then skip the QVariant.
    bool aValeursBrutes() const { return _brut != nullptr; }
    ValeurBrute valeurBrute(const QString& cle) const { return _brut(_source, cle); }

private:
    static QVariant lireLigne(const void* source, const QString& cle)
    {
        return static_cast<const Ligne*>(source)->valeur(cle);
    }

    const void* _source;
    Lecteur _lire;
    LecteurBrut _brut = nullptr;
};
