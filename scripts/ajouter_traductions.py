#!/usr/bin/env python3
"""Adds or updates translation keys in the three tables, keeping their order.

Usage: ajouter_traductions.py FICHIER.json
FICHIER.json: {"cle.en.points": {"fr": "...", "en": "...", "es": "..."}, ...}
A text may also be an object of plural forms ({"zero": ..., "one": ..., "other": ...}).
"""
import fcntl, json, os, sys

racine = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "traductions")

def poser(table, cle, valeur):
    parties = cle.split(".")
    noeud = table
    for p in parties[:-1]:
        if not isinstance(noeud.get(p), dict):
            noeud[p] = {}
        noeud = noeud[p]
    noeud[parties[-1]] = valeur

def main():
    ajouts = json.load(open(sys.argv[1], encoding="utf-8"))
    with open(os.path.join(racine, ".verrou"), "w") as verrou:
        fcntl.flock(verrou, fcntl.LOCK_EX)
        for langue in ("fr", "en", "es"):
            chemin = os.path.join(racine, langue + ".json")
            table = json.load(open(chemin, encoding="utf-8")) if os.path.exists(chemin) else {}
            for cle, textes in ajouts.items():
                poser(table, cle, textes[langue])
            with open(chemin, "w", encoding="utf-8") as f:
                json.dump(table, f, ensure_ascii=False, indent=2)
                f.write("\n")

main()
