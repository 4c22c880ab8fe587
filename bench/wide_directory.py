"""Fills a directory with empty files named after the paths under /usr, so that
their names are real ones: long, with blanks, dots and case twins that need
aliases. None has an extension that begins with "txt" or is ".DAT", so a run
over *.TXT or *.DAT passes them over.

    python3 bench/wide_directory.py DIRECTORY COUNT
"""
import os
import sys


def names_after_usr(count):
    names = set()
    rounds = 0
    while len(names) < count:
        rounds += 1
        before = len(names)
        for directory, subdirectories, files in os.walk("/usr"):
            for name in subdirectories + files:
                flat = os.path.join(directory, name)[1:].replace("/", "_")
                if rounds > 1:
                    flat = "%d %s" % (rounds, flat)
                flat = flat[:240]
                extension = flat.rpartition(".")[2].lower()
                if extension.startswith("txt") or extension == "dat":
                    flat += ".d"
                names.add(flat)
                if len(names) >= count:
                    return names
        if len(names) == before:
            sys.exit("wide_directory: /usr gives too few names")
    return names


def main():
    directory, count = sys.argv[1], int(sys.argv[2])
    for name in names_after_usr(count):
        os.close(os.open(os.path.join(directory, name), os.O_CREAT | os.O_WRONLY, 0o644))


if __name__ == "__main__":
    main()
