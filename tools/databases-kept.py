#!/usr/bin/python3
"""The program folder's databases survive a rebuild and a second install.

Lays out a scratch program folder with the build rules of store/ProgramDatabases.cmake
(a project of their own around the mkschema already built, on a copy of the schema),
stores a trace and a velocity factor in its Data/ databases, touches the schema and
builds again, then installs twice over a prefix in use. The user's rows must be
there after each; the templates of Save/ follow the schema, and a database removed by
hand comes back empty.

Usage: databases-kept.py <source folder> <mkschema executable> <CMake generator>
"""
import os
import pathlib
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

TRACE = "Кабель 7, жила 2"
FACTOR = "ПРК-1"


def run(*args):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, args))} failed:\n{done.stdout}")


def store(folder):
    with sqlite3.connect(folder / "Data/vlm40_data.mdb") as db:
        db.execute("INSERT INTO master (REC_ID, MEMO, DEVICE_TYPE) VALUES (1, ?, 'Varnel ver.4')", (TRACE,))
    with sqlite3.connect(folder / "Data/vlm40_list.mdb") as db:
        db.execute("INSERT INTO list_ku (name_ku, value_ku) VALUES (?, 1.5)", (FACTOR,))
    # A template written over by hand: the build and the install put the empty one back.
    with sqlite3.connect(folder / "Save/vlm40_data.mdb") as db:
        db.execute("INSERT INTO master (REC_ID, MEMO) VALUES (1, 'template')")
    (folder / "Data/vlm40_pic.mdb").unlink()
    # Written at another time than the build or install wrote them: an install takes a
    # file with the same time, in whole seconds, for the one it would copy.
    hour_ago = time.time() - 3600
    for name in ("Data/vlm40_data.mdb", "Data/vlm40_list.mdb", "Save/vlm40_data.mdb"):
        os.utime(folder / name, (hour_ago, hour_ago))


def rows(path, query):
    db = sqlite3.connect(path)
    try:
        return [r[0] for r in db.execute(query)]
    finally:
        db.close()


def check(folder, after):
    problems = []
    if rows(folder / "Data/vlm40_data.mdb", "SELECT MEMO FROM master") != [TRACE]:
        problems.append("the trace of Data/vlm40_data.mdb is gone")
    if rows(folder / "Data/vlm40_list.mdb", "SELECT name_ku FROM list_ku") != [FACTOR]:
        problems.append("the velocity factor of Data/vlm40_list.mdb is gone")
    if rows(folder / "Save/vlm40_data.mdb", "SELECT COUNT(*) FROM master") != [0]:
        problems.append("the template Save/vlm40_data.mdb was not written again")
    if not (folder / "Data/vlm40_pic.mdb").is_file():
        problems.append("the removed Data/vlm40_pic.mdb did not come back")
    for problem in problems:
        print(f"{after}: {problem}", file=sys.stderr)
    return not problems


def main():
    source, mkschema = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    generator = sys.argv[3]
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        project = scratch / "project"
        project.mkdir()
        schema = project / "schema.sql"
        shutil.copyfile(source / "store/schema.sql", schema)
        (project / "CMakeLists.txt").write_text(f"""cmake_minimum_required(VERSION 3.25)
project(ProgramDatabases NONE)
add_executable(mkschema IMPORTED)
set_target_properties(mkschema PROPERTIES IMPORTED_LOCATION "{mkschema}")
include("{source}/store/ProgramDatabases.cmake")
velmar_program_databases("{schema}" "${{CMAKE_BINARY_DIR}}/databases" "${{CMAKE_BINARY_DIR}}/program")
""")
        build = scratch / "build"
        program = build / "program"
        run("cmake", "-S", project, "-B", build, "-G", generator)
        run("cmake", "--build", build)
        store(program)
        os.utime(schema)  # as a pull that changes the schema would
        run("cmake", "--build", build)
        kept = check(program, "rebuild after the schema changed")

        prefix = scratch / "prefix"
        run("cmake", "--install", build, "--prefix", prefix)
        store(prefix)
        run("cmake", "--install", build, "--prefix", prefix)
        kept = check(prefix, "second install") and kept
    return 0 if kept else 1


if __name__ == "__main__":
    sys.exit(main())
