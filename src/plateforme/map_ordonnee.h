#pragma once
// A map that keeps its keys in insertion order. Qt's QVariantMap and QJsonObject sort their
// keys, while several of our formats (row maps, profile files, stored settings) fix an order.
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

template <typename K, typename V>
class MapOrdonnee {
public:
    using Entree = std::pair<K, V>;
    using const_iterator = typename QList<Entree>::const_iterator;

    MapOrdonnee() = default;
    MapOrdonnee(std::initializer_list<Entree> entrees)
    {
        for (const auto& e : entrees)
            inserer(e.first, e.second);
    }

    // Replaces the value of an existing key in place; a new key goes to the end.
    void inserer(const K& cle, const V& valeur)
    {
        const qsizetype existante = position(cle);
        if (existante >= 0) {
            _entrees[existante].second = valeur;
            return;
        }
        _entrees.append({cle, valeur});
        if (_entrees.size() == tailleIndexee + 1)
            indexer();
        else if (_entrees.size() > tailleIndexee)
            _index.insert(cle, _entrees.size() - 1);
    }

    // A map of these entries, whose keys are those of `modele` in the same order: it shares the
    // model's key index (the rows of one statement, one index).
    static MapOrdonnee surLesClesDe(const MapOrdonnee& modele, QList<Entree> entrees)
    {
        MapOrdonnee map;
        map._entrees = std::move(entrees);
        map._index = modele._index;
        return map;
    }

    bool contient(const K& cle) const { return position(cle) >= 0; }

    V valeur(const K& cle, const V& defaut = V()) const
    {
        const qsizetype i = position(cle);
        return i < 0 ? defaut : _entrees[i].second;
    }

    std::optional<V> chercher(const K& cle) const
    {
        const qsizetype i = position(cle);
        if (i < 0)
            return std::nullopt;
        return _entrees[i].second;
    }

    V& operator[](const K& cle)
    {
        if (!contient(cle))
            inserer(cle, V());
        return _entrees[position(cle)].second;
    }

    bool retirer(const K& cle)
    {
        const qsizetype i = position(cle);
        if (i < 0)
            return false;
        _entrees.removeAt(i);
        indexer();
        return true;
    }

    QList<K> cles() const
    {
        QList<K> resultat;
        resultat.reserve(_entrees.size());
        for (const auto& e : _entrees)
            resultat.append(e.first);
        return resultat;
    }

    QList<V> valeurs() const
    {
        QList<V> resultat;
        resultat.reserve(_entrees.size());
        for (const auto& e : _entrees)
            resultat.append(e.second);
        return resultat;
    }

    qsizetype taille() const { return _entrees.size(); }
    bool estVide() const { return _entrees.isEmpty(); }
    void vider()
    {
        _entrees.clear();
        _index.clear();
    }

    const_iterator begin() const { return _entrees.cbegin(); }
    const_iterator end() const { return _entrees.cend(); }
    const QList<Entree>& entrees() const { return _entrees; }

    // Same keys with the same values, in the same order.
    friend bool operator==(const MapOrdonnee& a, const MapOrdonnee& b) { return a._entrees == b._entrees; }

private:
    // Up to this many keys, a key is looked for along the entries: a small map (a JSON
    // object of a few members, by the thousand in a large answer) carries no hash table.
    static constexpr qsizetype tailleIndexee = 8;

    // The key's place, -1 when absent.
    qsizetype position(const K& cle) const
    {
        if (_entrees.size() > tailleIndexee) {
            const auto it = _index.constFind(cle);
            return it == _index.constEnd() ? -1 : *it;
        }
        for (qsizetype i = 0; i < _entrees.size(); ++i) {
            if (_entrees[i].first == cle)
                return i;
        }
        return -1;
    }

    // The index of a map beyond tailleIndexee keys; none below.
    void indexer()
    {
        _index.clear();
        if (_entrees.size() <= tailleIndexee)
            return;
        _index.reserve(_entrees.size());
        for (qsizetype i = 0; i < _entrees.size(); ++i)
            _index.insert(_entrees[i].first, i);
    }

    QList<Entree> _entrees;
    QHash<K, qsizetype> _index;
};

// A row of a table (or any key-value record): column name to value, in column order.
using Ligne = MapOrdonnee<QString, QVariant>;
Q_DECLARE_METATYPE(Ligne)
