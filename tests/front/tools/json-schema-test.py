#!/usr/bin/python3
"""tessolin-decode --json in every mode: each line one object that the schema accepts, the fields
as the records say. Arguments: the program and docs/tessolin-decode.schema.json."""
import gzip
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

import jsonschema

program, schema_path = os.path.abspath(sys.argv[1]), sys.argv[2]
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
kinds = {kind: jsonschema.Draft202012Validator({"$ref": f"#/$defs/{kind}", "$defs": schema["$defs"]})
         for kind in schema["$defs"]}
failed = False


def fail(what):
    global failed
    print("FAIL:", what)
    failed = True


def objects(args, cwd, stdin=b"", kind=None):
    """Runs the program; every line must be one object of the schema (of `kind`, when given)."""
    ran = subprocess.run([program, *args], cwd=cwd, input=stdin, capture_output=True)
    if not ran.stdout.endswith(b"\n"):
        fail(f"{args}: output does not end with a line feed: {ran.stdout[-40:]!r}")
    out = []
    for line in ran.stdout.decode("utf-8").splitlines():
        value = json.loads(line)
        for error in validator.iter_errors(value):
            fail(f"{args}: {line}: {error.message}")
        if kind and not kinds[kind].is_valid(value):
            fail(f"{args}: not an object of {kind}: {line}")
        out.append(value)
    return ran.returncode, out


def expect(name, got, want):
    if got != want:
        fail(f"{name}: got {got!r}, want {want!r}")


with tempfile.TemporaryDirectory() as top:
    os.makedirs(f"{top}/s/sub")
    with open(f"{top}/s/a.js", "wb") as f:
        f.write(b"// caf\xc3\xa9\r\nx = String.fromCharCode(72, 105); y = [0x80, 0xFF, 300];\n")
    with open(f"{top}/s/sub/b.vbs", "wb") as f:
        f.write(b"s = Chr(79) & Chr(75)\r")
    with open(os.fsencode(top) + b"/s/sub/\xff.txt", "wb") as f:
        f.write(b"72,105")
    secret = "Meet me at the old mill at midnight, bring the documents."
    encoded = ",".join(str(ord(c) ^ 7) for c in secret)
    with open(f"{top}/s/key.txt", "w") as f:
        f.write(encoded)

    status, found = objects(["--extract", "-r", "--json", "s"], top, kind="array")
    expect("extract status", status, 0)
    expect("extract places", [(o["file"], o["offset"], o["length"], o["line"], o["column"]) for o in found], [
        ("s/a.js", 14, 28, 2, 5), ("s/a.js", 48, 17, 2, 39), ("s/key.txt", 0, len(encoded), 1, 1),
        ("s/sub/b.vbs", 4, 17, 1, 5)])
    expect("extract kinds", [(o["kind"], o.get("language")) for o in found], [
        ("call", "javascript"), ("literal", None), ("bare", None), ("chain", "vbscript")])
    xored = "".join(chr(ord(c) ^ 7) for c in secret)
    expect("extract texts", [o["text"] for o in found], ["Hi", "\u20ac\u00ff", xored, "OK"])
    expect("extract hex", [o["hex"] for o in found], ["4869", "80ff", xored.encode().hex(), "4f4b"])
    expect("extract counts", [(o["codes"], o["skipped"]) for o in found], [(2, 0), (3, 1), (57, 0), (2, 0)])

    status, keyed = objects(["--extract", "--find-key", "--json", "s/key.txt", "s/a.js"], top,
                            kind="array")
    expect("keyed arrays", [(o["text"], o["equation"], "score" in o) for o in keyed], [
        (secret, "%CHARCODE% Xor 7", True), ("Hi", "%CHARCODE%", False),
        ("\u20ac\u00ff", "%CHARCODE%", False)])

    status, inputs = objects(["-s", ",", "--json", "-j", "3", "-", b"s/sub/\xff.txt"], top,
                             b"65,,66,x", kind="input")
    expect("decode status", status, 0)
    expect("decode objects", inputs, [
        {"file": "(standard input)", "codes": 3, "skipped": 1, "text": "AB", "hex": "4142",
         "equation": "%CHARCODE%"},
        {"file": "s/sub/\ufffd.txt", "codes": 2, "skipped": 0, "text": "Hi", "hex": "4869",
         "equation": "%CHARCODE%"},
    ])
    status, unicode = objects(["-s", ",", "--json", "--unicode", "-e", "%CHARCODE%+1"], top,
                              b"8363,128511", kind="input")
    expect("unicode text and hex", (unicode[0]["text"], unicode[0]["hex"]),
           ("\u20ac\U0001f600", "e282acf09f9880"))
    expect("the equation applied", unicode[0]["equation"], "%CHARCODE%+1")

    status, candidates = objects(["--find-key", "-s", ",", "--json", "--candidates", "2",
                                  "s/key.txt"], top, kind="candidate")
    expect("find-key status", status, 0)
    expect("best candidate", (candidates[0]["equation"], candidates[0]["text"], candidates[0]["separator"]),
           ("%CHARCODE% Xor 7", secret, ","))
    status, proposed = objects(["--find-key", "--json", "--candidates", "1", "-"], top,
                               " ; ".join(str(ord(c) + 3) for c in secret).encode(), kind="candidate")
    expect("proposed separator", (proposed[0]["equation"], proposed[0]["separator"]), ("%CHARCODE% - 3", " ; "))
    expect("scores best first", candidates[0]["score"] >= candidates[-1]["score"], True)
    expect("a text names no format", "format" in candidates[0], False)
    packed = gzip.compress(secret.encode() * 4, mtime=0)
    status, payload = objects(["--find-key", "-s", ",", "--json", "--candidates", "1", "-"], top,
                              ",".join(str(b ^ 90) for b in packed).encode(), kind="candidate")
    expect("a payload's format", (payload[0]["equation"], payload[0]["format"]),
           ("%CHARCODE% Xor 90", "gzip-compressed data"))

    # --rewrite: the objects take the report's place on standard error, or with --in-place are
    # the output.
    with open(f"{top}/s/sub/r.js", "wb") as f:
        f.write(b"var a = String.fromCharCode(72, 105);\n")
    ran = subprocess.run([program, "--rewrite", "--json", "s/sub/r.js"], cwd=top, capture_output=True)
    expect("rewritten", (ran.returncode, ran.stdout), (0, b'var a = "Hi";\n'))
    replaced = [json.loads(line) for line in ran.stderr.decode().splitlines()]
    expect("replacement", replaced, [{"file": "s/sub/r.js", "offset": 8, "length": 28, "line": 1,
                                      "column": 9, "language": "javascript", "literal": '"Hi"'}])
    expect("a replacement object", kinds["replacement"].is_valid(replaced[0]), True)
    status, in_place = objects(["--rewrite", "--in-place", "--json", "-r", "s/sub"], top,
                               kind="replacement")
    expect("in place", (status, [o["file"] for o in in_place]), (0, ["s/sub/b.vbs", "s/sub/r.js"]))

    # Cut short by a termination signal, a run leaves whole lines only. Each array needs the key
    # finder, so that the run lasts.
    os.makedirs(f"{top}/many")
    message = "The quick brown fox jumps"
    for i in range(400):
        with open(f"{top}/many/{i:03d}.js", "w") as f:
            for k in range(10):
                f.write("a = String.fromCharCode(" + ",".join(str(ord(c) ^ (k + 1)) for c in message) + ");\n")
    with open(f"{top}/cut.json", "wb") as out:
        running = subprocess.Popen([program, "--extract", "--find-key", "-r", "--json", "-j", "4", "many"],
                                   cwd=top, stdout=out, stderr=subprocess.DEVNULL)
        time.sleep(0.4)
        running.terminate()
        running.wait()
    with open(f"{top}/cut.json", "rb") as f:
        cut = f.read()
    expect("a cut run ends with a whole line", cut == b"" or cut.endswith(b"\n"), True)
    for line in cut.splitlines():
        json.loads(line)

    # A plain decode's object larger than what is kept in memory comes out the same, whole, also
    # when the run is cut short while it is copied out.
    codes = [34, 0x1F600, 233, 10] * 600000
    with open(f"{top}/big.txt", "w") as f:
        f.write(",".join(map(str, codes)))
    want = "".join(map(chr, codes))
    status, out = objects(["-s", ",", "--json", "--unicode", "big.txt"], top, kind="input")
    expect("a large object", (status, len(out)), (0, 1))
    if out:
        expect("its text", out[0]["text"] == want, True)
        expect("its hex", out[0]["hex"] == want.encode().hex(), True)
        expect("its codes", out[0]["codes"], len(codes))
    # Where the temporary files cannot be made, that input fails and writes nothing; the next
    # one is still decoded.
    ran = subprocess.run([program, "-s", ",", "--json", "--unicode", "big.txt", os.fsencode(top) + b"/s/sub/\xff.txt"],
                         cwd=top, capture_output=True, env={**os.environ, "TMPDIR": f"{top}/none"})
    expect("no temporary file: status", ran.returncode, 1)
    expect("no temporary file: the next input", [json.loads(l)["text"][:10] for l in ran.stdout.splitlines()], ["Hi"])
    expect("no temporary file: said", b"big.txt: the JSON object could not be kept" in ran.stderr, True)
    with open(f"{top}/cut-large.json", "wb") as out:
        running = subprocess.Popen([program, "-s", ",", "--json", "--unicode", "-j", "2", *["big.txt"] * 8],
                                   cwd=top, stdout=out, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        running.terminate()
        running.wait()
    with open(f"{top}/cut-large.json", "rb") as f:
        cut = f.read()
    expect("a cut run of large objects ends with a whole line", cut == b"" or cut.endswith(b"\n"), True)
    for line in cut.splitlines():
        expect("a cut run's object", json.loads(line)["text"] == want, True)

sys.exit(1 if failed else 0)
