"""Runs the current folder's test files (test_*.py, or those matching PATTERN) with unittest and
ends with the layer's closing line "<name>: N passed, N failed".
Usage (from a layer script): python3 ../unittest_layer.py NAME [PATTERN]"""
import sys
import unittest

suite = unittest.defaultTestLoader.discover(".", pattern=sys.argv[2] if len(sys.argv) > 2 else "test_*.py")
result = unittest.TextTestRunner(verbosity=2).run(suite)
failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
passed = result.testsRun - failed - len(result.skipped)
print(f"{sys.argv[1]}: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
